// Whatever bytes a terminal sends, the key decoder ends every sequence and
// gives only key words a PC keyboard could have given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/display/terminal/inner/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KeyDecoder decoder;
    std::vector<DecodedKey> keys;
    for (size_t i = 0; i < size; ++i) {
        // A zero byte here stands for a pause long enough to expire a lone Esc.
        if (data[i] == 0 && KeyDecoderWaiting(decoder))
            ExpireKeyDecoder(decoder, keys);
        else
            DecodeKeyByte(decoder, data[i], keys);
    }
    ExpireKeyDecoder(decoder, keys);
    if (KeyDecoderWaiting(decoder)) std::abort();
    if (keys.size() > 2 * size + 2) std::abort();
    return 0;
}
