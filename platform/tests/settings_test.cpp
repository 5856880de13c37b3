// The VPC_ settings as the settings page gives them: words in any case, numbers in
// plain decimal, and one line naming the variable for a value not understood.
#include "platform/host/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/dos/printer.h"
#include "platform/machine/machine.h"
#include "platform/machine/memory.h"
#include "testkit/testing.h"

namespace {

// Sets a variable for one test and puts back what was there: other tests
// find the disk through VPC_DISK.
class SettingFor {
  public:
    // The variable's pointer is kept, not its text, so the name must outlive the guard; the
    // callers pass literals. Guards on one variable may nest, since destructors run in reverse
    // order and each puts back what it found.
    SettingFor(const char* variable, const char* value) : variable_(variable) {
        const char* before = std::getenv(variable);
        had_ = before != nullptr;
        // Copied before the setenv below, which may overwrite or free the text that getenv pointed
        // to.
        if (had_) kept_ = before;
        setenv(variable, value, 1);
    }
    // A variable that was set but empty goes back to empty, and one that was absent is removed;
    // had_ tells the two apart, which kept_ alone could not.
    ~SettingFor() {
        if (had_)
            setenv(variable_, kept_.c_str(), 1);
        else
            unsetenv(variable_);
    }

  private:
    const char* variable_;
    bool had_ = false;
    std::string kept_;
};

// Each bad value is loaded by itself into fresh Settings, then good values are loaded to show that
// the same variables do take something.
TEST(Settings, ABadValueNamesTheVariableAndWhatItTakes) {
    struct Case {
        const char* variable;
        const char* value;
    };
    // A path longer than the machine holds would name another place once cut.
    const std::string tooLong = "/tmp/" + std::string(SettingPathCapacity, 'x');
    // Ten thousand digits serve both as a word that matches nothing and as a number far past any
    // range. The table keeps only pointers, so this string and tooLong must live as long as the
    // loop.
    const std::string huge(10000, '7');
    // Some rows sit just past a limit: 18446744073709551616 is 2 to the 64th, one more than 64
    // bits hold, and must be refused rather than wrap to 0. Others are numbers to a C parser but
    // not plain decimal, such as 1e-300, nan and 0x10.
    for (Case c : {Case{"VPC_SPEED", "fast"},
                   Case{"VPC_SPEED", "1e-300"},
                   Case{"VPC_SPEED", "1e400"},
                   Case{"VPC_SPEED", "nan"},
                   Case{"VPC_SPEED", "0"},
                   Case{"VPC_SPEED", "2000"},
                   Case{"VPC_ADAPTER", "tandy"},
                   Case{"VPC_ADAPTER", "vga"},
                   Case{"VPC_ADAPTER", "cga"},
                   Case{"VPC_MEMORY", "2048"},
                   Case{"VPC_MEMORY", "-1"},
                   Case{"VPC_MEMORY", " 64"},
                   Case{"VPC_MEMORY", "99999999999999999999"},
                   Case{"VPC_DISPLAY", "x11"},
                   Case{"VPC_TERMINAL_GRAPHICS", "iterm"},
                   Case{"VPC_TERMINAL_GRAPHICS", huge.c_str()},
                   Case{"VPC_TERMINAL_COLOURS", "truecolor"},
                   Case{"VPC_SCALE", "2x"},
                   Case{"VPC_VSYNC", "sometimes"},
                   Case{"VPC_SEED", "abc"},
                   Case{"VPC_SEED", "18446744073709551616"},
                   Case{"VPC_SEED", "-1"},
                   Case{"VPC_SEED", "0x10"},
                   Case{"VPC_SEED", huge.c_str()},
                   Case{"VPC_DISK", "/no/such/directory"},
                   Case{"VPC_DISK", "/etc/passwd"},
                   Case{"VPC_DISK", tooLong.c_str()},
                   Case{"VPC_PRINTER", tooLong.c_str()},
                   Case{"VPC_RECORD", tooLong.c_str()},
                   Case{"VPC_RECORD_ASPECT", "16:9"},
                   Case{"VPC_SCREENSHOT_ASPECT", "4/3"},
                   Case{"VPC_RECORD_MINUTES", "0"},
                   Case{"VPC_RECORD_MINUTES", "1441"},
                   Case{"VPC_RECORD_MINUTES", "ten"},
                   Case{"VPC_RECORD_RATE", "50"},
                   Case{"VPC_RECORD_RATE", "fast"}}) {
        // The guard ends with each pass, so the next row meets an environment without this bad
        // value and the error can only be about its own variable.
        const SettingFor setting(c.variable, c.value);
        Settings s;
        std::string error;
        EXPECT_FALSE(LoadSettings(s, error));
        EXPECT_NE(error.find(c.variable), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
        // The rows with 10000 digits and the overlong paths are what put this bound to the test.
        EXPECT_LT(error.size(), 200u) << "a long value is shown by its start";
    }
    // These are set without guards and stay for both loads below, so the end of the test clears
    // them by hand.
    setenv("VPC_SPEED", "max", 1);
    setenv("VPC_MEMORY", "256", 1);
    setenv("VPC_ADAPTER", "MONO", 1);
    // Read as octal this would be 8; the check below wants 10.
    setenv("VPC_SEED", "010", 1);
    Settings s;
    std::string error;
    EXPECT_TRUE(LoadSettings(s, error)) << error;
    EXPECT_TRUE(s.machine.speedMax);
    EXPECT_EQ(s.machine.memoryKb, 256);
    EXPECT_EQ(s.machine.adapter, Adapter::Mono) << "words are told regardless of case";
    EXPECT_EQ(s.machine.seed, 10u) << "a leading zero is no octal";
    // The largest 64-bit value, one less than the one refused in the table above, so the two pin
    // the limit from both sides. A parse by way of double would lose the last digits.
    setenv("VPC_SEED", "18446744073709551615", 1);
    setenv("VPC_SPEED", "0.01", 1);
    EXPECT_TRUE(LoadSettings(s, error)) << error;
    EXPECT_EQ(s.machine.seed, 18446744073709551615u);
    EXPECT_EQ(s.machine.speed, 0.01);
    unsetenv("VPC_SEED");
    unsetenv("VPC_MEMORY");
    unsetenv("VPC_ADAPTER");
    // The speed is left at max, not unset, so whatever runs later in this process loads with max
    // unless it sets its own.
    setenv("VPC_SPEED", "max", 1);
}

// The first load checks the defaults, so it comes before any guard and relies on the environment
// leaving these variables unset. The second load goes into the same Settings and must replace each
// default it is given a value for.
TEST(Settings, RecordingsAndScreenshotsTakeTheirShapeAndLength) {
    Settings s;
    std::string error;
    ASSERT_TRUE(LoadSettings(s, error)) << error;
    EXPECT_EQ(s.machine.screenshotAspect, PictureAspect::Native) << "the machine's own picture";
    EXPECT_EQ(s.machine.recordAspect, PictureAspect::FourByThree) << "as viewers will show it";
    EXPECT_EQ(s.machine.recordMinutes, 10);
    EXPECT_EQ(s.machine.recordKilobytesPerMinute, 800u);
    EXPECT_STREQ(s.machine.recordPath, "");
    // The path must keep its capitals, while the words given below in capitals must still be
    // recognised.
    const SettingFor record("VPC_RECORD", "Run.GIF");
    const SettingFor aspect("VPC_RECORD_ASPECT", "NATIVE");
    const SettingFor shot("VPC_SCREENSHOT_ASPECT", "4:3");
    // Minutes may be a fraction, though 0 itself is refused. One half is exact in binary, so the
    // check below can compare for equality.
    const SettingFor minutes("VPC_RECORD_MINUTES", "0.5");
    const SettingFor rate("VPC_RECORD_RATE", "MAX");
    ASSERT_TRUE(LoadSettings(s, error)) << error;
    // The word max is held as 0, which stands for no limit and not for an empty recording.
    EXPECT_EQ(s.machine.recordKilobytesPerMinute, 0u) << "no budget";
    EXPECT_STREQ(s.machine.recordPath, "Run.GIF");
    EXPECT_EQ(s.machine.recordAspect, PictureAspect::Native);
    EXPECT_EQ(s.machine.screenshotAspect, PictureAspect::FourByThree);
    EXPECT_EQ(s.machine.recordMinutes, 0.5);
}

TEST(Settings, ThePrintersWordsAreReadInAnyCaseAndAPathAsWritten) {
    struct Case {
        const char* value;
        const char* printer; // what the machine's printer setting holds
    };
    // Only a whole word or the part up to the colon is put in lower case: CUPS:Office becomes
    // cups:Office with the queue's name untouched. OFFICE begins with OFF and cupsfile with cups,
    // but neither is the word itself, so both stay as written.
    for (Case c : {Case{"OFF", "off"}, Case{"Off", "off"}, Case{"AUTO", "auto"},
                   Case{"Cups", "cups"}, Case{"CUPS:Office", "cups:Office"},
                   Case{"Cups:office-2", "cups:office-2"}, Case{"/tmp/Print.TXT", "/tmp/Print.TXT"},
                   Case{"OFFICE", "OFFICE"}, Case{"cupsfile", "cupsfile"}}) {
        const SettingFor setting("VPC_PRINTER", c.value);
        Settings s;
        std::string error;
        ASSERT_TRUE(LoadSettings(s, error)) << error;
        EXPECT_STREQ(s.machine.printer, c.printer) << c.value;
    }
}

TEST(Settings, APrinterSetOffInCapitalsIsSwitchedOff) {
    // Set before the machine starts, so that the start already finds it.
    const SettingFor setting("VPC_PRINTER", "OFF");
    StartTestMachine();
    EXPECT_EQ(PrinterPortStatus(), PrinterStatusOff) << "a printer switched off, no file named OFF";
}

TEST(Settings, EveryNumberIsPlainDecimal) {
    // Each is refused by every setting that takes a number.
    const char* const notNumbers[] = {"0x10", " 2",  "2 ", "+2", "-2",  "1e1", "inf",
                                      "nan",  "2,5", "",   ".",  "0b1", "\t1"};
    // Three variables with twelve values each, the empty one being skipped, make 36 loads that
    // must all fail and name their variable.
    for (const char* variable : {"VPC_SPEED", "VPC_SEED", "VPC_MEMORY"})
        for (const char* value : notNumbers) {
            if (*value == '\0') continue; // an empty variable is one not set
            const SettingFor setting(variable, value);
            Settings s;
            std::string error;
            EXPECT_FALSE(LoadSettings(s, error)) << variable << "=\"" << value << "\"";
            EXPECT_NE(error.find(variable), std::string::npos) << error;
        }
    struct Case {
        const char* variable;
        const char* value;
    };
    // Refusals that belong to one setting: a seed and a memory size are whole numbers, so even
    // "2." fails; 641 is one above the 640 accepted below; and a K needs digits before it.
    for (Case c : {Case{"VPC_SEED", "2.5"}, Case{"VPC_SEED", "2."}, Case{"VPC_MEMORY", "64.5"},
                   Case{"VPC_MEMORY", "641"}, Case{"VPC_MEMORY", "K"}}) {
        const SettingFor setting(c.variable, c.value);
        Settings s;
        std::string error;
        EXPECT_FALSE(LoadSettings(s, error)) << c.variable << "=" << c.value;
    }
    const SettingFor speed("VPC_SPEED", "2.5");
    // Both a leading zero and a k after the digits are allowed, and the result is 640, not the
    // octal reading.
    const SettingFor memory("VPC_MEMORY", "0640k");
    // Zero is a seed like any other, so seeded has to say that one was given; the value alone
    // could not.
    const SettingFor seed("VPC_SEED", "0");
    Settings s;
    std::string error;
    ASSERT_TRUE(LoadSettings(s, error)) << error;
    EXPECT_EQ(s.machine.speed, 2.5);
    EXPECT_FALSE(s.machine.speedMax);
    EXPECT_EQ(s.machine.memoryKb, 640);
    EXPECT_TRUE(s.machine.seeded);
    EXPECT_EQ(s.machine.seed, 0u);
}

TEST(Settings, ABadDisplayIsToldEveryDisplayThereIs) {
    const SettingFor setting("VPC_DISPLAY", "x11");
    Settings s;
    std::string error;
    EXPECT_FALSE(LoadSettings(s, error));
    EXPECT_EQ(error, "vpc: VPC_DISPLAY=x11 is not understood; it takes terminal, headless, sdl, "
                     "window or auto");
    // Three spellings lead to one display kind. The inner guard covers the outer one on the same
    // variable and puts x11 back after each pass. The same Settings are used again after the
    // failed load, which must not spoil the next.
    for (const char* window : {"window", "SDL", "Window"}) {
        const SettingFor again("VPC_DISPLAY", window);
        ASSERT_TRUE(LoadSettings(s, error)) << error;
        EXPECT_EQ(s.machine.display, DisplayKind::Window) << window;
    }
}

// A file that can't be opened gives an empty string and no error, so a missing document shows up
// in the callers as a heading or table not found.
std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Null means that no declaration has this name. The text is compared, not the pointer, since the
// names come out of the documents.
const SettingDeclaration* Declared(const std::string& variable) {
    for (const SettingDeclaration& d : DeclaredSettings())
        if (variable == d.variable) return &d;
    return nullptr;
}

// Whether a text says a setting's default: "X (..., the default)", "X by
// default" or "by default X".
bool SaysDefault(const std::string& text, const std::string& value) {
    // The value is matched literally, so characters with a meaning in a regex get a backslash: 2.5
    // becomes 2\.5 and no longer matches 2x5.
    std::string x;
    for (char c : value) {
        if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos) x += '\\';
        x += c;
    }
    // With the value 10, "10 (minutes, the default)" and "10 by default" match, but "110 by
    // default" does not, as a non-word character or the start must come before it. The parenthesis
    // may not close before the word default, so a later remark can't vouch for this value.
    const std::regex says("(^|\\W)" + x + "( \\([^)]*default| by default)|by default " + x);
    return std::regex_search(text, says);
}

// The one place that reads the user's settings is the settings' own: a front
// end or tool that read a VPC_ variable again could see another value than
// the one checked, or one never checked. The machine's channel between a
// parent and the child it starts is no user setting and is read where the
// child attaches.
TEST(Settings, NoOtherSourceReadsAVpcVariable) {
    const std::set<std::string> internal = {"VPC_MACHINE_FD"};
    const std::filesystem::path root = VPC_SOURCE_DIR;
    // The whole file is searched as one text and \s takes line breaks, so a call split over lines
    // is found too. Group 1 is the variable's name.
    const std::regex read(R"(getenv\s*\(\s*"(VPC_\w+))");
    std::vector<std::string> found;
    // The iterator is written out because skipping a directory is a call on the iterator itself,
    // made before it advances.
    for (auto it = std::filesystem::recursive_directory_iterator(root);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const std::filesystem::path& path = it->path();
        const std::string name = path.filename().string();
        // The root is not among the entries, so a checkout whose own folder is called build is
        // still searched.
        if (it->is_directory()) {
            // The builds, and the tests, which set and read what they test.
            if (name.starts_with("build") || name.starts_with(".") || name == "tests" ||
                name == "node_modules")
                it.disable_recursion_pending();
            continue;
        }
        const std::string ext = path.extension().string();
        if (ext != ".cpp" && ext != ".h" && ext != ".cc") continue;
        if (name.ends_with("_test.cpp")) continue;
        // Relative to the root, so the exception below holds wherever the tree lies.
        const std::string relative = std::filesystem::relative(path, root).string();
        if (relative == "platform/host/settings.cpp") continue;
        const std::string text = FileText(path);
        // Every offending read is collected before the check, so one failure lists them all.
        for (std::sregex_iterator m(text.begin(), text.end(), read), end; m != end; ++m)
            if (internal.count((*m)[1]) == 0) found.push_back(relative + ": " + (*m)[1].str());
    }
    EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
}

// The rows of the settings table under heading: the variable and its
// default, until the first line after them that is no row.
std::map<std::string, std::string> SettingsTable(const std::filesystem::path& file,
                                                 const std::string& heading) {
    const std::string text = FileText(file);
    std::map<std::string, std::string> defaults;
    const std::size_t table = text.find(heading);
    // The empty map makes the caller's check fail with the file's name.
    if (table == std::string::npos) return defaults;
    std::istringstream rows(text.substr(table));
    // A row such as "| `VPC_SEED` | unset | ..." gives VPC_SEED and unset. Backticks around a
    // default stay in the cell, and the comparison later counts on them.
    const std::regex row(R"(^\| `(VPC_\w+)` \| ([^|]*) \|)");
    // The heading, column titles and rule come before the first row and are passed over while the
    // map is empty; after that, a line without a leading bar ends the table, so later tables are
    // not mixed in.
    for (std::string line; std::getline(rows, line);) {
        std::smatch m;
        if (std::regex_search(line, m, row))
            defaults[m[1]] = m[2];
        else if (!defaults.empty() && !line.starts_with("|"))
            break;
    }
    return defaults;
}

// --help prints the declaration's own lines; the man page, the README's
// short table and the settings page's long one are written by hand and must
// say what it says.
TEST(Settings, TheManPageAndTheReadmeNameEachDeclaredSettingWithItsDefault) {
    const std::filesystem::path root = VPC_SOURCE_DIR;
    const std::map<std::string, std::map<std::string, std::string>> tables = {
        {"README.md", SettingsTable(root / "README.md", "## Settings")},
        {"docs/settings.md", SettingsTable(root / "docs/settings.md", "## The settings")},
    };
    for (const auto& [file, table] : tables)
        ASSERT_FALSE(table.empty()) << file << " has no settings table";
    // The man page's ENVIRONMENT: one entry after each .TP, roff taken away.
    const std::string manual = FileText(root / "launchers/manual.6.in");
    // The second search starts one past the first match, or it would find the same heading again.
    const std::size_t from = manual.find(".SH ENVIRONMENT"), to = manual.find(".SH ", from + 1);
    ASSERT_NE(from, std::string::npos);
    std::map<std::string, std::string> manualEntries;
    std::istringstream lines(manual.substr(from, to - from));
    std::string variable;
    for (std::string line; std::getline(lines, line);) {
        if (line == ".TP") {
            variable.clear();
            continue;
        }
        std::smatch m;
        // Only the first such line after .TP names the entry; a later one is part of its text.
        if (variable.empty() && std::regex_search(line, m, std::regex(R"(^\.B (VPC_\w+)$)"))) {
            variable = m[1];
            // Creates the entry even if no text follows, so that a named setting counts as
            // present.
            manualEntries[variable];
            continue;
        }
        if (variable.empty()) continue;
        line = std::regex_replace(line, std::regex(R"(^\.[A-Z]+ ?)"), "");
        // Font changes and quotes would stand between the words: \fBmax\fR by default becomes "max
        // by default", which SaysDefault can match.
        line = std::regex_replace(line, std::regex(R"(\\f[BIR]|")"), "");
        // Joined with a space, so a phrase broken across two lines still reads as one.
        manualEntries[variable] += line + " ";
    }

    for (const SettingDeclaration& d : DeclaredSettings()) {
        // Settings with another reach need not be documented here, though the checks after this
        // loop still accept them by name.
        if (d.reach != SettingReach::Everywhere) continue;
        const std::string name = d.variable;
        ASSERT_TRUE(manualEntries.count(name)) << name << " is not in the man page";
        for (const auto& [file, table] : tables) {
            ASSERT_TRUE(table.count(name)) << name << " is not in the table of " << file;
            const auto row = table.find(name);
            // A cell takes one of three shapes: the word unset where there is no default, exactly
            // the value in backticks where it is one word, and otherwise prose that contains the
            // value.
            if (d.defaultValue == nullptr)
                EXPECT_EQ(row->second, "unset") << name << " in " << file;
            else if (std::string_view(d.defaultValue).find(' ') == std::string_view::npos)
                EXPECT_EQ(row->second, "`" + std::string(d.defaultValue) + "`")
                    << name << " in " << file;
            else
                EXPECT_NE(row->second.find(d.defaultValue), std::string::npos)
                    << name << " in " << file;
        }
        if (d.defaultValue == nullptr) continue;
        const std::string value = d.defaultValue;
        EXPECT_TRUE(SaysDefault(manualEntries[name], value)) << name << ": " << manualEntries[name];
        EXPECT_TRUE(SaysDefault(d.help, value)) << name << ": " << d.help;
    }
    // The other direction: a name left in a table after its declaration is gone, or misspelt
    // there, is caught here.
    for (const auto& [file, table] : tables)
        for (const auto& [name, _] : table)
            EXPECT_NE(Declared(name), nullptr) << name << " in " << file << " is no setting";
    const std::regex named(R"(VPC_\w+)");
    // Runs over the raw section, so names mentioned within another entry's text are checked too,
    // not just the entries' own.
    for (std::sregex_iterator m(manual.begin() + from, manual.begin() + to, named), end; m != end;
         ++m)
        EXPECT_NE(Declared(m->str()), nullptr) << m->str() << " in the man page is no setting";
}

} // namespace
