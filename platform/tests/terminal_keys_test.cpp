/*
 * Checks how the bytes a terminal sends for keys become the key words of a PC keyboard, and how
 * the front end asks for, turns on and turns off the keyboard mode that tells Esc apart. Most
 * checks come from a table: a case's bytes go one at a time through DecodeKeyByte,
 * ExpireKeyDecoder then gives out what still waits, and the words are compared in order. The
 * decoder keeps unfinished input between bytes, so each run starts with a new one. The tests after
 * the table drive it by hand, where the charset or the moment of the timeout matters. The last two
 * feed ParseTerminalAnswers and search the sequences sent to the terminal.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "platform/base/keys.h"
#include "platform/display/terminal/inner/detect.h"
#include "platform/display/terminal/inner/keys.h"
#include "platform/display/terminal/inner/output.h"

namespace {

// Decode puts breaks and key words into one list, so this value must differ from every key word
// the table expects.
constexpr uint16_t Break = 0xFFFF; // stands for a Ctrl+Break in the expectations

// Feeds the bytes; when the input ends in an unfinished sequence, the
// timeout is taken to have passed.
std::vector<uint16_t> Decode(const std::string& bytes, bool expire = true) {
    // A new decoder for each call, so an unfinished sequence of one case can't change the next.
    KeyDecoder decoder;
    std::vector<DecodedKey> keys;
    for (char c : bytes)
        DecodeKeyByte(decoder, static_cast<uint8_t>(c), keys);
    // Without this step a lone Esc would give no key at all, and "\x1b[12" would not come out as
    // Alt+[, 1 and 2.
    if (expire) ExpireKeyDecoder(decoder, keys);
    std::vector<uint16_t> words;
    // A break keeps its place among the keys: a, Ctrl+C, b gives three words with Break in the
    // middle, so the order is checked as well.
    for (const DecodedKey& k : keys)
        words.push_back(k.isBreak ? Break : k.keyWord);
    return words;
}

// For keys that type no character. These cases check which key was recognised and leave the word's
// value to the helper; the hexadecimal words in the table fix the value itself.
uint16_t Ext(uint8_t scan) {
    return ExtendedKeyWord(scan);
}
// For keys that type a character. The table's first case expects 0x1E61 for a typed a, so Ch('a')
// has to be that word too.
uint16_t Ch(char c) {
    return KeyWordForCharacter(static_cast<uint8_t>(c));
}

// The bytes are a std::string because Ctrl+@ is a zero byte, at which a plain C string would end.
// The text in what only explains a failure; the test's name is made from the bytes.
struct KeyCase {
    const char* what;
    std::string bytes;
    std::vector<uint16_t> keys;
};

// A byte as a word a test name can hold: "esc", "brk", "semi", "x7f".
std::string ByteName(uint8_t b) {
    struct Named {
        uint8_t byte;
        const char* name;
    };
    // GoogleTest takes only letters, digits and underscores in a parameter's name, so the
    // punctuation and control bytes the cases use need words.
    static constexpr Named names[] = {
        {0x1b, "esc"},   {'[', "brk"},   {']', "rbrk"},   {';', "semi"}, {'~', "tilde"},
        {'^', "caret"},  {'?', "qmark"}, {'$', "dollar"}, {' ', "sp"},   {'_', "under"},
        {'\\', "bsl"},   {'<', "lt"},    {'>', "gt"},     {'!', "bang"}, {'=', "eq"},
        {'-', "minus"},  {'\r', "cr"},   {'\n', "lf"},    {'\t', "tab"}, {'\b', "bs"},
        {',', "comma"},  {'/', "slash"}, {'`', "grave"},  {0x7f, "del"}, {0x03, "ctrlC"},
        {0x01, "ctrlA"}, {0x07, "bel"},  {0x00, "nul"},
    };
    for (const Named& n : names)
        if (n.byte == b) return n.name;
    // The byte is unsigned, as isalnum requires: a negative char would be undefined behaviour
    // there.
    if (std::isalnum(b)) return std::string(1, static_cast<char>(b));
    // Room for x, two hexadecimal digits and the closing zero: 0xC3 becomes "xc3".
    char hex[4];
    std::snprintf(hex, sizeof hex, "x%02x", b);
    return hex;
}

// A case's name is its bytes ("esc_brk_A"), so a failure names the sequence
// that broke; a run of one byte is counted, and a long one cut short.
std::string CaseName(const testing::TestParamInfo<KeyCase>& info) {
    const std::string& bytes = info.param.bytes;
    std::string name;
    // The loop steps by whole runs, so i is moved on at the end of the body and not here.
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t run = 1;
        while (i + run < bytes.size() && bytes[i + run] == bytes[i])
            ++run;
        const std::string word = ByteName(static_cast<uint8_t>(bytes[i]));
        // Up to three equal bytes are written out, so two Escs give "esc_esc". From four on the
        // word stands once with its count: the hundred digits of the endless sequence become
        // "1x100".
        const bool counted = run >= 4;
        for (std::size_t k = 0; k < (counted ? 1 : run); ++k)
            name += (name.empty() ? "" : "_") + word;
        if (counted) name += "x" + std::to_string(run);
        i += run;
    }
    // GoogleTest refuses an empty name, which a case without bytes would otherwise get.
    if (name.empty()) name = "nothing";
    constexpr std::size_t longest = 60;
    // Two long names may agree in their first 60 characters, and names must be unique within the
    // suite, so a cut name gets the case's index. Names that are not cut have no index: two short
    // cases with the same bytes would clash.
    if (name.size() > longest) name = name.substr(0, longest) + "_etc" + std::to_string(info.index);
    return name;
}

// Printed with a failure in place of the case's raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.what << ": " << testing::PrintToString(c.bytes);
}

// Holds no state; it only ties a KeyCase to each run of the test below.
class TerminalKeys : public testing::TestWithParam<KeyCase> {};

// The timeout counts as passed after the last byte of a case, never between two bytes, so an Esc
// followed by x is Alt+x here. A pause in between needs a test of its own, as further down.
TEST_P(TerminalKeys, BecomeTheKeyWordsOfAPcKeyboard) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(Decode(c.bytes), c.keys) << c.what;
}

// A word holds the scan code in its high byte and the character in its low byte: 0x1E61 is key
// 0x1E with 'a' (0x61), Ctrl+A on the same key is 0x1E01, and Alt+A is 0x1E00, with no character.
// Some byte strings are split in two because a hexadecimal escape takes every hexadecimal digit
// after it: "\x03b" would be the single byte 0x3B, not Ctrl+C and b. Keep the split when adding a
// case whose next character is a digit or a letter from a to f.
const KeyCase keyCases[] = {
    {"letters and digits", "aZ5", {0x1E61, 0x2C5A, 0x0635}},
    {"space", " ", {0x3920}},
    {"Enter as CR", "\r", {0x1C0D}},
    {"Enter as LF", "\n", {0x1C0D}},
    {"Backspace as DEL", "\x7f", {0x0E08}},
    {"Backspace as BS", "\b", {0x0E08}},
    {"Tab", "\t", {0x0F09}},
    {"Ctrl+A", "\x01", {0x1E01}},
    {"Ctrl+C is a break, not a key",
     "a\x03"
     "b",
     {Ch('a'), Break, Ch('b')}},
    {"Ctrl+@", std::string(1, '\0'), {0x0300}},
    {"arrows",
     "\x1b[A\x1b[B\x1b[C\x1b[D",
     {Ext(ScanUp), Ext(ScanDown), Ext(ScanRight), Ext(ScanLeft)}},
    {"arrows in cursor-key mode", "\x1bOA\x1bOD", {Ext(ScanUp), Ext(ScanLeft)}},
    {"Ctrl+arrows",
     "\x1b[1;5C\x1b[1;5D\x1b[1;5A\x1b[1;5B",
     {Ext(ScanCtrlRight), Ext(ScanCtrlLeft), Ext(ScanCtrlUp), Ext(ScanCtrlDown)}},
    {"Shift+arrow is the arrow", "\x1b[1;2C", {Ext(ScanRight)}},
    {"Alt+arrow", "\x1b[1;3A", {Ext(152)}},
    {"Shift+Tab", "\x1b[Z", {Ext(ScanShiftTab)}},
    {"Home and End, both forms",
     "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~",
     {Ext(ScanHome), Ext(ScanEnd), Ext(ScanHome), Ext(ScanEnd), Ext(ScanHome), Ext(ScanEnd)}},
    {"Ins, Del, PgUp, PgDn",
     "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
     {Ext(ScanIns), Ext(ScanDel), Ext(ScanPgUp), Ext(ScanPgDn)}},
    {"Ctrl+PgUp, Ctrl+PgDn, Ctrl+Home, Ctrl+End",
     "\x1b[5;5~\x1b[6;5~\x1b[1;5H\x1b[1;5F",
     {Ext(ScanCtrlPgUp), Ext(ScanCtrlPgDn), Ext(ScanCtrlHome), Ext(ScanCtrlEnd)}},
    {"F1 to F4 as SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {Ext(59), Ext(60), Ext(61), Ext(62)}},
    {"F5 to F12",
     "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
     {Ext(63), Ext(64), Ext(65), Ext(66), Ext(67), Ext(ScanF10), Ext(ScanF11), Ext(ScanF12)}},
    {"Shift+F1 and Ctrl+F5", "\x1b[1;2P\x1b[15;5~", {Ext(84), Ext(98)}},
    {"F1 and F5 of the Linux console", "\x1b[[A\x1b[[E", {Ext(59), Ext(63)}},
    {"keypad digits and Enter", "\x1bOq\x1bOw\x1bOM", {0x4F31, 0x4737, 0xE00D}},
    {"keypad operators", "\x1bOk\x1bOm\x1bOj\x1bOo", {0x4E2B, 0x4A2D, 0x372A, 0xE02F}},
    {"keypad centre", "\x1b[E", {Ext(ScanCenter)}},
    {"UTF-8 back to code page 437", "\xc3\xa9\xe2\x95\x94\xce\xb1", {0x0082, 0x00C9, 0x00E0}},
    {"a smiley typed as its code", "\xe2\x98\xba", {0x0001}},
    {"UTF-8 without a code page 437 byte is dropped",
     "\xe2\x82\xac"
     "a",
     {Ch('a')}},
    {"broken UTF-8 is dropped and the next byte kept",
     "\xc3"
     "a",
     {Ch('a')}},
    {"overlong UTF-8 is dropped",
     "\xe0\x81\x81"
     "b",
     {Ch('b')}},
    {"stray continuation byte dropped",
     "\x80"
     "c",
     {Ch('c')}},
    {"Esc alone after the timeout", "\x1b", {Ch(KeyEsc)}},
    {"Esc Esc is Esc twice", "\x1b\x1b", {Ch(KeyEsc), Ch(KeyEsc)}},
    {"the second Esc of two starts a sequence", "\x1b\x1b[Ax", {Ch(KeyEsc), Ext(ScanUp), Ch('x')}},
    {"the second Esc of two can be Alt", "\x1b\x1bx", {Ch(KeyEsc), 0x2D00}},
    // Alt with a key, as a terminal sends it: Esc straight before the character.
    {"Alt+x", "\x1bx", {0x2D00}},
    {"Alt+Shift+X is Alt+X", "\x1bX", {0x2D00}},
    {"Alt+letters in a row",
     "\x1bq\x1b"
     "a\x1bz",
     {0x1000, 0x1E00, 0x2C00}},
    {"Alt+digits, Alt+Shift+1, Alt+minus and equals",
     "\x1b"
     "1\x1b"
     "0\x1b!\x1b-\x1b=",
     {0x7800, 0x8100, 0x7800, 0x8200, 0x8300}},
    {"Alt+Enter, Backspace, Tab, Space",
     "\x1b\r\x1b\x7f\x1b\t\x1b ",
     {0x1C00, 0x0E00, 0xA500, 0x3920}},
    {"Alt+punctuation", "\x1b;\x1b,\x1b/\x1b]\x1b`", {0x2700, 0x3300, 0x3500, 0x1B00, 0x2900}},
    {"Ctrl+Alt+A is Alt+A, Alt counting first", "\x1b\x01", {0x1E00}},
    {"Esc then Ctrl+C is Esc and the break", "\x1b\x03", {Ch(KeyEsc), Break}},
    {"Esc then Ctrl+@ is Esc and Ctrl+@", std::string("\x1b\0", 2), {Ch(KeyEsc), 0x0300}},
    {"Esc then a character beyond ASCII is Esc and the character",
     "\x1b\xc3\xa9",
     {Ch(KeyEsc), 0x0082}},
    // A sequence's start left alone was Alt with its key.
    {"Esc [ left unfinished is Alt+[", "\x1b[", {0x1A00}},
    {"unfinished sequence keeps what was typed", "\x1b[12", {0x1A00, Ch('1'), Ch('2')}},
    {"Esc O unfinished is Alt+O", "\x1bO", {0x1800}},
    {"Esc P unfinished is Alt+P", "\x1bP", {0x1900}},
    {"unknown sequences are dropped", "\x1b[200~x\x1b[I\x1b[?1;2c\x1b[99~", {Ch('x')}},
    {"mouse reports are no keys, whatever their bytes",
     "\x1b[M !!x\x1b[M\x1b[Aq\x1b[<0;12;5Mz\x1b[<0;12;5m",
     {Ch('x'), Ch('q'), Ch('z')}},
    {"a mouse report cut short is dropped", "\x1b[M ", {}},
    // The terminal's answers to the front end's questions, arriving late.
    {"answers of the terminal are no keys",
     "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28cx\x1b[4;500;800t\x1b[6;20;10ty"
     "\x1b_Gi=31;OK\x1b\\z\x1bP1$r0m\x1b\\",
     {Ch('x'), Ch('y'), Ch('z')}},
    {"an answer ended by BEL", "\x1b_Gi=31;OK\x07q", {Ch('q')}},
    {"Esc then an arrow inside an answer's place", "\x1b_Gi\x1b[A", {Ext(ScanUp)}},
    {"Esc _ left unfinished is Alt+_ and what was typed", "\x1b_ab", {0x8200, Ch('a'), Ch('b')}},
    {"an endless sequence is dropped whole", "\x1b[" + std::string(100, '1') + "~z", {Ch('z')}},
    {"a control byte breaks a sequence off", "\x1b[1\r", {0x1A00, Ch('1'), 0x1C0D}},
    {"Esc inside a sequence starts a new one", "\x1b[1\x1b[A", {0x1A00, Ch('1'), Ext(ScanUp)}},
    // rxvt's own forms.
    {"rxvt's Ctrl+arrows",
     "\x1bOd\x1bOc\x1bOa\x1bOb",
     {Ext(ScanCtrlLeft), Ext(ScanCtrlRight), Ext(ScanCtrlUp), Ext(ScanCtrlDown)}},
    {"rxvt's Shift+arrows are the arrows",
     "\x1b[a\x1b[b\x1b[c\x1b[d",
     {Ext(ScanUp), Ext(ScanDown), Ext(ScanRight), Ext(ScanLeft)}},
    {"rxvt's Ctrl+PgUp, Ctrl+PgDn, Ctrl+Home, Ctrl+End",
     "\x1b[5^\x1b[6^\x1b[7^\x1b[8^",
     {Ext(ScanCtrlPgUp), Ext(ScanCtrlPgDn), Ext(ScanCtrlHome), Ext(ScanCtrlEnd)}},
    // The kitty keyboard protocol with its escape codes told apart.
    {"kitty's Esc, alone and twice", "\x1b[27u\x1b[27ux", {0x011B, 0x011B, Ch('x')}},
    {"kitty's Esc with Shift", "\x1b[27;2u", {0x011B}},
    {"kitty's Alt+letters", "\x1b[97;3u\x1b[91;3u", {0x1E00, 0x1A00}},
    {"kitty's Ctrl+letters apart from Tab and Enter",
     "\x1b[105;5u\x1b[109;5u\x1b[91;5u",
     {0x1709, 0x320D, 0x1A1B}},
    {"kitty's Ctrl+C is the break", "\x1b[99;5ux", {Break, Ch('x')}},
    {"kitty's Enter, Tab and Backspace with modifiers",
     "\x1b[13;3u\x1b[9;2u\x1b[127;5u",
     {0x1C00, Ext(ScanShiftTab), 0x0E7F}},
    {"kitty's keypad", "\x1b[57400u\x1b[57417u\x1b[57414u", {0x4F31, 0x4B00, 0xE00D}},
    {"kitty's alternate codes and press events", "\x1b[97:65;3:1u\x1b[27;1:2u", {0x1E00, 0x011B}},
    {"kitty's releases, keys no PC has and its flags are no keys",
     "\x1b[27;1:3u\x1b[57376u\x1b[57441;2u\x1b[?1ux\x1b[1:2:3:4u",
     {Ch('x')}},
};

// CaseName makes each case a test of its own that can be run alone, such as
// Table/TerminalKeys.BecomeTheKeyWordsOfAPcKeyboard/esc_x.
INSTANTIATE_TEST_SUITE_P(Table, TerminalKeys, testing::ValuesIn(keyCases), CaseName);

// In a locale of one byte a character, a letter beyond ASCII comes as its
// byte of the set: é is 0xE9 in 8859-1 and -15, ½ is 0xBD in 8859-1 only.
// Bytes that are no character of the set are dropped, and never swallow
// the key after them.
TEST(TerminalKeyDecoder, CharactersOfTheLocalesSetBecomeCodePage437) {
    struct Case {
        TerminalCharset charset;
        std::string bytes;
        std::vector<uint16_t> keys;
    };
    // The same byte may live or die by the set: 0xBD is ½ in 8859-1 and becomes 0xAB, but is œ in
    // 8859-15, which code page 437 lacks, so it is dropped. In the third case 0x9B is a control
    // code and 0xA4 the currency sign, also missing from code page 437; only é is left. Esc before
    // é stays a key of its own, as it does in UTF-8.
    const Case cases[] = {
        {TerminalCharset::Latin1,
         "\xe9\xbd"
         "a",
         {0x0082, 0x00AB, Ch('a')}},
        {TerminalCharset::Latin9,
         "\xe9\xbd"
         "a",
         {0x0082, Ch('a')}},
        {TerminalCharset::Latin1, "\x9b\xa4\xe9", {0x0082}},
        {TerminalCharset::Latin1, "\x1b\xe9", {Ch(KeyEsc), 0x0082}},
        {TerminalCharset::Ascii,
         "\xe9\x80"
         "a",
         {Ch('a')}},
        {TerminalCharset::Utf8, "\xc3\xa9", {0x0082}},
    };
    for (const Case& c : cases) {
        KeyDecoder decoder;
        // Set before the first byte, since the charset decides how each byte from 0x80 up is read.
        decoder.charset = c.charset;
        std::vector<DecodedKey> keys;
        for (char b : c.bytes)
            DecodeKeyByte(decoder, static_cast<uint8_t>(b), keys);
        ExpireKeyDecoder(decoder, keys);
        std::vector<uint16_t> words;
        // Unlike Decode this ignores isBreak, which is enough as long as no case here contains
        // Ctrl+C.
        for (const DecodedKey& k : keys)
            words.push_back(k.keyWord);
        EXPECT_EQ(words, c.keys) << int(c.charset) << " " << c.bytes;
    }
}

TEST(TerminalKeyDecoder, WaitsForTheRestOfASequenceUntilTheTimeout) {
    KeyDecoder decoder;
    std::vector<DecodedKey> keys;
    DecodeKeyByte(decoder, 0x1b, keys);
    // Esc alone is ambiguous: it may be the key, Alt with the next key or the start of a sequence.
    // So no key comes out yet, and the decoder reports that it is waiting.
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(KeyDecoderWaiting(decoder));
    DecodeKeyByte(decoder, '[', keys);
    DecodeKeyByte(decoder, 'B', keys);
    EXPECT_FALSE(KeyDecoderWaiting(decoder));
    // Stops the test here if the count is wrong, as keys[0] would otherwise be read from an empty
    // list.
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].keyWord, ExtendedKeyWord(ScanDown));
    ExpireKeyDecoder(decoder, keys);
    EXPECT_EQ(keys.size(), 1u) << "nothing is pending once a sequence is complete";
}

TEST(TerminalKeyDecoder, AnEscTheWaitEndedIsEscAndTheNextByteItsOwnKey) {
    KeyDecoder decoder;
    std::vector<DecodedKey> keys;
    DecodeKeyByte(decoder, 0x1b, keys);
    // The timeout between the two bytes makes the difference: without it Esc and x would be the
    // one key Alt+x, 0x2D00.
    ExpireKeyDecoder(decoder, keys);
    DecodeKeyByte(decoder, 'x', keys);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].keyWord, KeyWordForCharacter(KeyEsc));
    EXPECT_EQ(keys[1].keyWord, KeyWordForCharacter('x'));
}

TEST(TerminalKeyDecoder, ASplitUtf8CharacterIsNotExpired) {
    // Only Esc waits on the clock; half a character waits for its other half.
    KeyDecoder decoder;
    std::vector<DecodedKey> keys;
    DecodeKeyByte(decoder, 0xc3, keys);
    // Expiring is called all the same, to show that it leaves the half character alone. The bytes
    // 0xC3 0xA4 then still join to U+00E4, which is 0x84 in code page 437.
    EXPECT_FALSE(KeyDecoderWaiting(decoder));
    ExpireKeyDecoder(decoder, keys);
    DecodeKeyByte(decoder, 0xa4, keys);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].keyWord, 0x0084); // ä
}

// The answer to the keyboard question, among the others, read by read as
// it may come; Esc typed meanwhile as kitty sends it stays a key.
TEST(TerminalKeyboardProtocol, TheAnswerSaysWhetherEscCanBeToldApart) {
    // The reads are kept apart because an answer may be split anywhere between them; typed is what
    // must be left over as the user's own input.
    struct AnswerCase {
        const char* terminal;
        std::vector<std::string> reads;
        bool protocol;
        std::string typed;
    };
    // The question mark tells an answer from a key: "\x1b[?0u" reports the flags, while "\x1b[27u"
    // is Esc typed by the user. Any report of flags counts as support, 0 as well as 31.
    const AnswerCase cases[] = {
        {"kitty 0.26.5, as it answered", {"\x1b[?0u\x1b[?62;c"}, true, ""},
        {"cut up", {"\x1b[?", "0", "u\x1b[?62;", "c"}, true, ""},
        {"flags on already", {"\x1b[?31u\x1b[?62;c"}, true, ""},
        {"tmux, which does not answer", {"\x1b[?1;2c"}, false, ""},
        {"Esc typed meanwhile", {"\x1b[27u\x1b[?1;2c"}, false, "\x1b[27u"},
    };
    for (const AnswerCase& c : cases) {
        TerminalAnswers answers;
        // Both live across the reads of a case: pending carries the start of a cut answer, such as
        // "\x1b[?", into the next call.
        std::string pending, typed;
        for (const std::string& read : c.reads)
            ParseTerminalAnswers(read, answers, pending, typed);
        // Holds for every case, tmux included: the attributes are what a terminal without the
        // protocol still answers, so their arrival shows that no keyboard answer is coming.
        EXPECT_TRUE(answers.attributes) << c.terminal;
        EXPECT_EQ(answers.keyboardProtocol, c.protocol) << c.terminal;
        EXPECT_EQ(typed, c.typed) << c.terminal;
        EXPECT_EQ(pending, "") << c.terminal;
    }
    // The last argument asks for the keyboard question; with false it must not appear at all.
    const std::string questions = TerminalQuestions(true, ColourQuestions::None, true);
    EXPECT_EQ(questions.find("\x1b[?u"), 0u) << "asked before the attributes end the wait";
    EXPECT_EQ(TerminalQuestions(true, ColourQuestions::None, false).find("\x1b[?u"),
              std::string::npos);
}

// The terminal keeps a stack of keyboard modes for each screen: the mode is
// pushed on the alternate screen and popped before leaving it.
TEST(TerminalKeyboardProtocol, IsTurnedOnInsideTheAlternateScreenAndOffBeforeLeavingIt) {
    const std::string on = TerminalTakeOverSequence(true);
    EXPECT_LT(on.find("\x1b[?1049h"), on.find("\x1b[>1u"));
    // The order must hold whether or not cursor styles are given back too.
    for (const bool cursorStyles : {false, true}) {
        const std::string off = TerminalGiveBackSequence(cursorStyles, true);
        ASSERT_NE(off.find("\x1b[<u"), std::string::npos);
        EXPECT_LT(off.find("\x1b[<u"), off.find("\x1b[?1049l"));
        EXPECT_EQ(off.find('\x18'), 0u) << "an open sequence is cancelled first";
    }
    // Without the keyboard mode the sequence contains no letter u at all, which is stricter than
    // looking for the push alone.
    EXPECT_EQ(TerminalTakeOverSequence().find("u"), std::string::npos);
    EXPECT_EQ(TerminalGiveBackSequence(true).find("<u"), std::string::npos);
}

} // namespace
