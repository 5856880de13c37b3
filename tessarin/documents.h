// The documents of the disk: shown a page at a time on the screen, or
// printed on the first parallel port.
#pragma once

#include "platform/base/shortstring.h"

void ShowDocument(const ShortString<8>& name);
void PrintDocument(const ShortString<8>& name);
void DocumentViewer(const ShortString<70>& path);
void DocumentPrinter(const ShortString<70>& path);
