/*
 * Checks that the bytes a terminal sends become the 16-bit key words of a PC keyboard, and that
 * mouse reports, late answers and broken UTF-8 become no keys. Each row of a table pairs input
 * bytes with the words expected; Decode feeds them one by one to a fresh KeyDecoder, lets the
 * timeout pass once at the end and flattens the result for comparison. The two tests at the end
 * drive a decoder by hand, because they look at its state between bytes, which the table cannot
 * show.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/keys.h"
#include "platform/display/terminal_keys.h"

namespace {

// Must differ from every key word the table expects, or a break and a key would compare as equal.
constexpr uint16_t Break = 0xFFFF; // stands for a Ctrl+Break in the expectations

// Feeds the bytes; when the input ends in an unfinished sequence, the
// timeout is taken to have passed.
std::vector<uint16_t> Decode(const std::string& bytes, bool expire = true) {
    // Fresh for each call, so an unfinished sequence in one case cannot reach the next; within a
    // call it carries the state from byte to byte.
    KeyDecoder decoder;
    std::vector<DecodedKey> keys;
    // Walks the string by its length, so a zero byte is fed like the others. The cast turns a char
    // that may be negative, such as 0xC3, into its byte value.
    for (char c : bytes)
        DecodeKeyByte(decoder, static_cast<uint8_t>(c), keys);
    if (expire) ExpireKeyDecoder(decoder, keys);
    std::vector<uint16_t> words;
    // A break is known by its flag; its key word is not looked at.
    for (const DecodedKey& k : keys)
        words.push_back(k.isBreak ? Break : k.keyWord);
    return words;
}

uint16_t Ext(uint8_t scan) {
    return ExtendedKeyWord(scan);
}
// Takes the expected word from the project's own lookup. The first rows of the table write their
// words out in full instead, such as 0x1E61 for a: scan code 0x1E above, character 0x61 below.
uint16_t Ch(char c) {
    return KeyWordForCharacter(static_cast<uint8_t>(c));
}

struct KeyCase {
    const char* what;
    // A std::string and not a C string, because the Ctrl+@ case holds a zero byte, where a C
    // string would end.
    std::string bytes;
    // Order and number both count; an empty list says the bytes must yield nothing.
    std::vector<uint16_t> keys;
};

class TerminalKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(TerminalKeys, BecomeTheKeyWordsOfAPcKeyboard) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(Decode(c.bytes), c.keys) << c.what;
}

// Some literals are split because a hex escape takes in every hex digit after it: "\x03b" would be
// the one byte 0x3B, not Ctrl+C and then b. In escape sequences the number after the semicolon is
// the modifier, 2 for Shift, 3 for Alt and 5 for Ctrl. The older mouse report is Esc [ M and three
// raw bytes, so in "\x1b[M\x1b[Aq" the bytes Esc [ A belong to the report, are no arrow, and only
// q is a key.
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
    {"Esc Esc", "\x1b\x1b", {Ch(KeyEsc), Ch(KeyEsc)}},
    {"Esc then a letter at once", "\x1bq", {Ch(KeyEsc), Ch('q')}},
    {"Esc [ left unfinished is Esc and [", "\x1b[", {Ch(KeyEsc), Ch('[')}},
    {"unfinished sequence keeps what was typed",
     "\x1b[12",
     {Ch(KeyEsc), Ch('['), Ch('1'), Ch('2')}},
    {"Esc O unfinished", "\x1bO", {Ch(KeyEsc), Ch('O')}},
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
    {"Esc _ left unfinished is what was typed", "\x1b_ab", {Ch(KeyEsc), Ch('_'), Ch('a'), Ch('b')}},
    {"an endless sequence is dropped whole", "\x1b[" + std::string(100, '1') + "~z", {Ch('z')}},
    {"a control byte breaks a sequence off", "\x1b[1\r", {Ch(KeyEsc), Ch('['), Ch('1'), 0x1C0D}},
    {"Esc inside a sequence starts a new one",
     "\x1b[1\x1b[A",
     {Ch(KeyEsc), Ch('['), Ch('1'), Ext(ScanUp)}},
};

// With no name function given, the cases are numbered by their place in the table, so a row put in
// the middle shifts the numbers after it. The what text in a failure tells which row it was.
INSTANTIATE_TEST_SUITE_P(Table, TerminalKeys, testing::ValuesIn(keyCases));

TEST(TerminalKeyDecoder, WaitsForTheRestOfASequenceUntilTheTimeout) {
    KeyDecoder decoder;
    std::vector<DecodedKey> keys;
    DecodeKeyByte(decoder, 0x1b, keys);
    EXPECT_TRUE(keys.empty());
    // A lone Esc may be the key or the start of a sequence, so no key comes out yet and the
    // decoder reports that the clock matters.
    EXPECT_TRUE(KeyDecoderWaiting(decoder));
    DecodeKeyByte(decoder, '[', keys);
    DecodeKeyByte(decoder, 'B', keys);
    EXPECT_FALSE(KeyDecoderWaiting(decoder));
    // Stops the test here if the count is wrong, since the next line reads keys[0].
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].keyWord, ExtendedKeyWord(ScanDown));
    ExpireKeyDecoder(decoder, keys);
    EXPECT_EQ(keys.size(), 1u) << "nothing is pending once a sequence is complete";
}

TEST(TerminalKeyDecoder, ASplitUtf8CharacterIsNotExpired) {
    // Only Esc waits on the clock; half a character waits for its other half.
    KeyDecoder decoder;
    std::vector<DecodedKey> keys;
    DecodeKeyByte(decoder, 0xc3, keys);
    EXPECT_FALSE(KeyDecoderWaiting(decoder));
    // Must leave the 0xC3 in place. Were it thrown away, the 0xA4 that follows would be a stray
    // continuation byte, which is dropped, and no key would come out.
    ExpireKeyDecoder(decoder, keys);
    DecodeKeyByte(decoder, 0xa4, keys);
    ASSERT_EQ(keys.size(), 1u);
    // The two bytes join to U+00E4: 3 from 0xC3 times 64, plus 0x24 from 0xA4, is 228. Code page
    // 437 has that letter at 0x84, and the scan code half of the word stays zero.
    EXPECT_EQ(keys[0].keyWord, 0x0084); // ä
}

} // namespace
