// Language list and files: the reader's functions, and the files applied in the real window.
#include "apptest.h"
#include "language.h"
#include "resultfeature.h"
#include "setcolorform.h"
#include "setdataform.h"
#include "settings.h"
#include "uitext.h"
#include "windowfiles.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <fstream>
#include <utility>

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// The window's language folder for one test.
struct UseLanguageFolder {
    // The folder is a global, so this object must exist before the window that reads it. Each test
    // declares it ahead of its window, which means the window is destroyed first and the folder is
    // cleared last.
    explicit UseLanguageFolder(const fs::path& dir) {
        LanguageFolder = QString::fromStdString(dir.string());
    }
    // Both the folder and the colour editor's lines outlive a window, because the lines are static
    // in TSetColorForm. Without this reset, the next test would start with the texts of this one.
    ~UseLanguageFolder() {
        LanguageFolder.clear();
        TSetColorForm::setLanguageLines({});
    }
};

// Makes the window the way a test needs it. QuietMessages can only be set once the constructor has
// returned, and the pending events are then processed so that a test sees the window after its
// startup work. The folder, and the settings path where one is used, must be set before the call.
std::unique_ptr<TVireoForm> window() {
    auto w = std::make_unique<TVireoForm>();
    w->QuietMessages = true;
    QCoreApplication::processEvents();
    return w;
}

// Finds an item by its visible caption. A caption that is not in the list is recorded as a failure
// and gives null. Callers use the result at once, so the caption must be one the list file yields.
QAction* languageItem(TVireoForm& w, const QString& caption) {
    for (QAction* a : w.LanguageItems)
        if (a->text() == caption)
            return a;
    ADD_FAILURE() << "no language item " << caption.toStdString();
    return nullptr;
}

// The menu captions in the order of the "MainMenu" section.
std::vector<QAction*> menuItems(TVireoForm& w) {
    // The position in this list is the entry number in the section: FileMenu is 0, Set2 is 16,
    // SliceNorm 17 and OnlineMenu 30. Note that Vp3 stands before Vp2. A submenu is represented by
    // its menuAction, which carries its caption. Changing the order here breaks the tests that
    // index by entry number.
    return {w.FileMenu->menuAction(),
            w.Open1,
            w.Save1,
            w.SaveBild,
            w.Close1,
            w.ViewMenu->menuAction(),
            w.Vp1,
            w.Vp3,
            w.Vp2,
            w.Pattern1,
            w.Vg1,
            w.ViewColSc,
            w.VRgrid,
            w.VDigit,
            w.ScaleMenu->menuAction(),
            w.Linear1,
            w.Set2,
            w.SliceNorm,
            w.ColorsMenu->menuAction(),
            w.Col1,
            w.SlicesMenu->menuAction(),
            w.Col2,
            w.Col3,
            w.N6,
            w.SetupMenu->menuAction(),
            w.N3DFont,
            w.N2DFont1,
            w.N11->menuAction(),
            w.SetupColorMenu->menuAction(),
            w.HelpMenu->menuAction(),
            w.OnlineMenu->menuAction()};
}

// Every text the window sections name: caption, menu, bottom panel, slice panel.
QStringList windowTexts(TVireoForm& w) {
    // The title takes index 0, so menu entry n is found at n + 1 in the result. The panels follow
    // in the order of their own section entries.
    QStringList t{w.windowTitle()};
    for (QAction* a : menuItems(w))
        t << a->text();
    t << w.CalcBtn->text() << w.FielRG->title() << w.SliceRegCB->text() << w.Label3->text()
      << w.ScaleRG->title() << w.ScaleRG->button(0)->text() << w.ZoomLb->text();
    t << w.GroupBox2->title() << w.NormalCB->text() << w.SliceDataCB->text() << w.GroupBox1->title()
      << w.FlatCB->text();
    return t;
}

// The caption and the Default button of the colour editor as Colors > Scale shows it.
std::pair<QString, QString> colorEditorTexts(TVireoForm& w) {
    // Filled by the hook below through a reference, which is why the hook must be removed again
    // before this function returns.
    std::pair<QString, QString> seen;
    // Stands in for the modal run of the dialog, so N6Click returns without a user. The texts are
    // read while the dialog is shown, since a dialog may take its language lines only on showing.
    w.ExecDialog = [&](QDialog& d) {
        d.show();
        seen.first = d.windowTitle();
        // If no button has this object name, the second text stays empty and the caller's
        // comparison fails instead of crashing.
        if (auto* b = d.findChild<QPushButton*>("DefBtn"))
            seen.second = b->text();
        d.hide();
        return true;
    };
    w.N6Click();
    w.ExecDialog = nullptr;
    return seen;
}

// Builds a section of numbered entries without the closing "//", so the caller decides what
// follows. With 2 it gives the lines "MainMenu", "M0 Item0" and "M1 Item1". The first word of a
// line is dropped on reading, so its spelling does not matter.
std::string menuSection(int entries) {
    std::string s = "MainMenu\n";
    for (int n = 0; n < entries; ++n)
        s += "M" + std::to_string(n) + " Item" + std::to_string(n) + "\n";
    return s;
}

} // namespace

TEST(LanguageReader, NamesOfListLines) {
    // The expected names fit a cut of up to four characters from the first dot, not the removal of
    // an extension: "German.txt.bak" loses ".txt" and keeps ".bak", while "Ru.t" loses the two
    // characters it has. A line without a dot stays whole.
    const std::pair<const char*, const char*> cases[] = {{"Deutsch.txt", "Deutsch"},
                                                         {"Francais", "Francais"},
                                                         {"German.txt.bak", "German.bak"},
                                                         {"Ru.t", "Ru"},
                                                         {"", ""},
                                                         {".txt", ""}};
    for (const auto& [line, name] : cases)
        EXPECT_EQ(languageNameOf(line), name) << line;
}

TEST(LanguageReader, LineEnds) {
    // CR LF, a lone CR and a lone LF each end one line. A line end at the very end of the text
    // does not open another, empty line, so "a\n\nb\r\n" has three lines. In "\r\r\n" the first CR
    // ends one line and the CR LF pair ends the second.
    EXPECT_EQ(splitTextLines("a\r\nb\rc\nd"), (Lines{"a", "b", "c", "d"}));
    EXPECT_EQ(splitTextLines("a\n\nb\r\n"), (Lines{"a", "", "b"}));
    EXPECT_EQ(splitTextLines("\r\r\n"), (Lines{"", ""}));
    EXPECT_TRUE(splitTextLines("").empty());
}

TEST(LanguageReader, CodePagesOfCharacterSets) {
    struct Case {
        int charset;
        std::string bytes, text;
    };
    // With 0 the bytes are first tried as UTF-8 and read by code page only if that fails: 0xF6
    // 0xDF is not valid UTF-8, so it becomes "öß". Some literals are split in two because a hex
    // escape takes in every hex digit after it; "\xdf" followed directly by "e" would be one
    // escape that does not fit a char.
    const Case cases[] = {
        {204, "\xcf\xee\xeb\xe5", "Поле"},
        {204, "\xb3\xbf\xba\xb4\xb2", "іїєґІ"},
        {0,
         "Gr\xf6\xdf"
         "e \x80",
         "Größe €"},
        {0, "Größe", "Größe"}, // valid UTF-8 with 0: read as UTF-8
        {1, "Größe", "Größe"},
        {238, "\x8a\xe8", "Šč"},
        {161, "\xc1\xe2", "Αβ"},
        {162, "\xf0", "ğ"},
        {177, "\xe0", "א"},
        {163,
         "a\x81"
         "\xf5",
         "a\uFFFD"
         "ơ"},
        {178, "\xc7", "ا"},
        {186, "\xe0", "ą"},
        {163, "\xf5", "ơ"},
        {99, "\xe9", "é"},       // unknown: Windows-1252
        {204, "\xd0\x9f", "Рџ"}, // UTF-8 is not looked for with other sets
        {0,
         "a\x81"
         "b",
         "a\uFFFD"
         "b"}, // a byte the code page lacks
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeLanguageText(c.bytes, c.charset), c.text) << c.charset << " " << c.text;
    // The list file has no charset line, so its decoder takes no number. 0xE7 followed by "a" is
    // not UTF-8 and reads as "ç".
    EXPECT_EQ(decodeListText("Fran\xe7"
                             "ais.txt"),
              "Français.txt");
}

// The UTF-8 check at the edges of each form: the shortest and longest of every length, and
// the forms that decode but are not UTF-8 (overlong, surrogates, past U+10FFFF), cut short.
TEST(LanguageReader, Utf8Check) {
    // The cases are C strings and end at the first zero byte, so U+0000 cannot be tried here. The
    // valid rows sit right at a limit, and many of the invalid ones are the nearest form beyond
    // it, such as U+10FFFF against U+110000.
    const struct {
        const char* bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"\x7f", true},
        {"\xc2\x80", true},          // U+0080
        {"\xdf\xbf", true},          // U+07FF
        {"\xe0\xa0\x80", true},      // U+0800
        {"\xed\x9f\xbf", true},      // U+D7FF
        {"\xee\x80\x80", true},      // U+E000
        {"\xef\xbf\xbf", true},      // U+FFFF
        {"\xf0\x90\x80\x80", true},  // U+10000
        {"\xf4\x8f\xbf\xbf", true},  // U+10FFFF
        {"\xc0\xaf", false},         // overlong "/"
        {"\xc1\xbf", false},         // overlong U+007F
        {"\xe0\x80\xaf", false},     // overlong "/"
        {"\xe0\x9f\xbf", false},     // overlong U+07FF
        {"\xf0\x80\x80\xaf", false}, // overlong "/"
        {"\xf0\x8f\xbf\xbf", false}, // overlong U+FFFF
        {"\xed\xa0\x80", false},     // U+D800, a surrogate
        {"\xed\xbf\xbf", false},     // U+DFFF
        {"\xf4\x90\x80\x80", false}, // U+110000
        {"\xf5\x80\x80\x80", false},
        {"\x80", false},
        {"\xc2", false}, // cut short
        {"\xe2\x82", false},
        {"a\xe2\x82\xac", true},     // the euro sign at the very end
        {"\xe2\x82\xac\x80", false}, // a continuation byte alone after it
        {"\xc2\x41", false},
    };
    // PrintToString shows the bytes as escapes, which keeps the failure message readable for input
    // that is not text.
    for (const auto& c : cases)
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << testing::PrintToString(std::string(c.bytes));
}

TEST(LanguageReader, CharsetLine) {
    // The number is what follows the first word, or the whole line if there is only one word.
    // Blanks around it are ignored but one inside it is not, so "20 4" gives nothing. A negative
    // number is accepted, and 99999999999 is refused because it does not fit an int.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"Charset 204", 204},
        {"Charset 0", 0},
        {"204", 204},
        {"Charset  204 ", 204},
        {"Charset -1", -1},
        {"Charset", std::nullopt},
        {"Charset abc", std::nullopt},
        {"Charset 20 4", std::nullopt},
        {"", std::nullopt},
        {"Charset 99999999999", std::nullopt}};
    for (const auto& [line, number] : cases)
        EXPECT_EQ(charsetNumberOf(line), number) << line;
    EXPECT_EQ(readLanguageText("x\r\nCharset 204\r\n\xcf\xee\xeb\xe5\r\n").lines,
              (Lines{"x", "Charset 204", "Поле"}));
    // A text with no second line has no charset, which is reported as an absent value and not as
    // 0, since 0 is a charset of its own.
    EXPECT_EQ(readLanguageText("only one line").charset, std::nullopt);
}

TEST(LanguageReader, Sections) {
    // The first line repeats a section name on purpose: it must be passed over in favour of
    // "mainmenu" further down. The numbers before the texts do not place an entry in a window
    // section. "16 Normiert/Auto" is simply the second one, and "Ende", a single word, is taken
    // whole.
    const Lines file = {"MainMenu", "Charset 0", "mainmenu", "0 &Datei",    "16 Normiert/Auto",
                        "Ende",     "a b/c d",   "//",       "SetDataForm", "3 Anfang ",
                        "x",        "5 a/b",     "6 Feld",   "BedinPanel",  ""};
    // Line 1 is no header; the case of a header does not matter; "/" in a text stays.
    EXPECT_EQ(sectionEntries(file, "MAINMENU"),
              (Lines{"&Datei", "Normiert/Auto", "Ende", "b/c d"}));
    // An empty line inside a section counts as an entry with an empty text.
    EXPECT_EQ(sectionEntries(file, "BedinPanel"), (Lines{""}));
    // A section that is not there gives no value at all, which keeps it apart from a section that
    // is there but has no entries.
    EXPECT_EQ(sectionEntries(file, "SlicePan"), std::nullopt);
    EXPECT_EQ(sectionEntries(file, "SlicePa"), std::nullopt);
    // Dialog lines end at any "/" and are kept whole.
    EXPECT_EQ(dialogSectionLines(file, "SetDataForm"), (Lines{"3 Anfang ", "x"}));
    // Here an absent section is just an empty list, unlike with sectionEntries.
    EXPECT_TRUE(dialogSectionLines(file, "SetColorForm").empty());
    // Only the first word and the blank after it are dropped. The trailing blank survives, and the
    // dialogs rely on it to separate the label from its unit.
    EXPECT_EQ(entryText("3 Anfang "), "Anfang ");
    EXPECT_EQ(entryText("Word"), "Word");
}

TEST(LanguageReader, KeyedSections) {
    using Entries = std::vector<std::pair<std::string, std::string>>;
    // "Menu" comes twice with different dots to show which one wins. The later text is kept, but
    // at the place of the first, so "Menu" still leads the result. "Blank" has no second word and
    // comes back with its own word as the text, just as entryText treats a single word.
    const Lines file = {"Vireo",
                        "Charset 0",
                        "Exposure",
                        "Menu Belastung...",
                        "Blank",
                        "Menu Belastung…",
                        "Unit % des Referenzwerts",
                        "//",
                        "Other",
                        "A b"};
    // A repeated key keeps its last text; a key with no text has an empty one; "/" ends it.
    EXPECT_EQ(
        keyedSectionEntries(file, "exposure"),
        (Entries{{"Menu", "Belastung…"}, {"Blank", "Blank"}, {"Unit", "% des Referenzwerts"}}));
    // No absent value here: a missing section reads as no entries, and each lookup then falls back
    // to its English text.
    EXPECT_TRUE(keyedSectionEntries(file, "Missing").empty());
}

// Texts beyond the window sections come from a section of their own, English where the file
// has no line, and every owner registered for them is applied again on a change of language.
TEST(Language, KeyedTextsFollowTheChosenLanguage) {
    const fs::path dir = appTempDir("lang-keyed");
    writeFileBytes(dir / "vrlangu.txt", "English.txt\nGerman.txt\n");
    // The English file has no "Demo" section, so the English text can only come from the fallback
    // passed to uiText.
    writeFileBytes(dir / "EnglishVR.txt", "Vireo\nCharset 0\n");
    writeFileBytes(dir / "GermanVR.txt",
                   "Vireo\nCharset 0\nVireoForm\nCaption Vireo\n//\nDemo\nHello Hallo\n//\n");
    UseLanguageFolder use(dir);
    auto w = window();
    QObject owner;
    QString shown;
    // The function runs once at registration, which the first check below depends on, and again
    // after each change of language.
    onUiTexts(&owner, [&] {
        shown = uiText("Demo", "Hello", "Hello") + "|" + uiText("DEMO", "Missing", "Missing");
    });
    EXPECT_EQ(shown, "Hello|Missing");
    w->N11Click(languageItem(*w, "German"));
    EXPECT_EQ(shown, "Hallo|Missing");
    // Going back restores "Hello" although no file gives it, because a keyed text is looked up
    // anew each time. The window sections behave differently: an entry they lack leaves the
    // previous language's text in place.
    w->N11Click(languageItem(*w, "English"));
    EXPECT_EQ(shown, "Hello|Missing");
    // Lookups are recorded with the section, the key and the English text they were asked with,
    // whatever the current language answers.
    const auto asked = askedUiTexts();
    EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const UiTextEntry& e) {
        return e.section == "Demo" && e.key == "Hello" && e.text == "Hello";
    }));
}

// The caption keeps its form through a change of language: the language's caption while no
// file is named, "Near field  NAME" (and a result's "not saved") in the language once one is.
TEST(Language, CaptionKeepsItsFormInEveryLanguage) {
    const fs::path dir = appTempDir("lang-caption");
    writeFileBytes(dir / "vrlangu.txt", "English.txt\nGerman.txt\n");
    writeFileBytes(dir / "EnglishVR.txt", "Vireo\nCharset 0\nVireoForm\nCaption Vireo\n//\n");
    writeFileBytes(dir / "GermanVR.txt", "Vireo\nCharset 0\nVireoForm\nCaption Feldanzeige\n//\n"
                                         "Caption\nNearField Nahfeld\n//\n"
                                         "CalcDrive\nNotSaved nicht gespeichert\n//\n");
    UseLanguageFolder use(dir);
    const std::string file = (dir / "a.vrd").string();
    writeVrd(file, 3, 2, 1);
    auto w = window();
    EXPECT_EQ(w->windowTitle(), "Vireo");
    w->N11Click(languageItem(*w, "German"));
    EXPECT_EQ(w->windowTitle(), "Feldanzeige");
    const QString name = QString::fromStdString(file);
    w->FileOpen1Accept(name);
    EXPECT_EQ(w->windowTitle(), "Nahfeld  " + name);
    w->N11Click(languageItem(*w, "English"));
    EXPECT_EQ(w->windowTitle(), "Near field  " + name);
    // A computed result not saved yet.
    w->feature<ResultFeature>()->resultShown(name, true);
    EXPECT_EQ(w->windowTitle(), "Near field  " + name + "  (not saved)");
    w->N11Click(languageItem(*w, "German"));
    EXPECT_EQ(w->windowTitle(), "Nahfeld  " + name + "  (nicht gespeichert)");
    w->N11Click(languageItem(*w, "English"));
    EXPECT_EQ(w->windowTitle(), "Near field  " + name + "  (not saved)");
}

TEST(Language, NoListFileGivesEnglishOnly) {
    UseLanguageFolder use(appTempDir("lang-none"));
    auto w = window();
    const QStringList builtIn = windowTexts(*w);
    // This must stop the test on failure, because the item is taken by index right after.
    ASSERT_EQ(w->LanguageItems.size(), 1u);
    QAction* a = w->LanguageItems[0];
    EXPECT_EQ(a->text(), "English");
    EXPECT_TRUE(a->isCheckable() && a->isChecked() && a->isVisible());
    // The item's data counts from 1, whereas LanguageIndex counts from 0.
    EXPECT_EQ(a->data().toInt(), 1);
    EXPECT_EQ(w->N11->actions(), QList<QAction*>{a});
    // Choosing the only item has no file to read; it must neither change a text nor raise a
    // message.
    a->trigger();
    EXPECT_EQ(windowTexts(*w), builtIn);
    EXPECT_TRUE(w->LastMessage.isEmpty());
}

TEST(Language, EmptyOrJunkListFile) {
    const fs::path dir = appTempDir("lang-empty");
    UseLanguageFolder use(dir);
    // An empty list is not the same as a missing one: the missing list gives an English item, the
    // empty one gives no items at all.
    writeFileBytes(dir / "vrlangu.txt", "");
    {
        auto w = window();
        EXPECT_TRUE(w->LanguageItems.empty());
        EXPECT_TRUE(w->N11->actions().isEmpty());
        EXPECT_TRUE(w->LastMessage.isEmpty());
    }
    // Junk: items for what the lines say, at most 40, and no file applied.
    std::string junk;
    // Sixty lines against a limit of forty. Each has a dot, bytes that are not UTF-8 and a letter
    // from a to z in turn. The letter is appended as a char so that it cannot be drawn into the
    // hex escape before it.
    for (int i = 0; i < 60; ++i)
        junk += std::string("\xff\x01.\x80") + char('a' + i % 26) + "\n";
    writeFileBytes(dir / "vrlangu.txt", junk);
    auto w = window();
    EXPECT_EQ(w->LanguageItems.size(), 40u);
    EXPECT_EQ(w->LanguageItems[39]->data().toInt(), 40);
    // The first item is checked even though there is no file behind it.
    EXPECT_TRUE(w->LanguageItems[0]->isChecked());
}

TEST(Language, ListLinesNameItemsAndFiles) {
    const fs::path dir = appTempDir("lang-list");
    UseLanguageFolder use(dir);
    // The shared list wins over our own.
    writeFileBytes(dir / "zbllanguage.txt", "Deutsch.txt\r\nFrancais\r\n");
    writeFileBytes(dir / "vrlangu.txt", "Other.txt\n");
    // The file name is the item's name with "VR.txt" added, so both "Deutsch.txt" and "Francais"
    // in the list lead to a file.
    writeFileBytes(dir / "DeutschVR.txt", "de\nCharset 0\nVireoForm\nCaption Feldanzeige\n");
    writeFileBytes(dir / "FrancaisVR.txt", "fr\nCharset 0\nVireoForm\nCaption Champ proche\n");
    auto w = window();
    ASSERT_EQ(w->LanguageItems.size(), 2u);
    EXPECT_EQ(w->LanguageItems[0]->text(), "Deutsch");
    EXPECT_EQ(w->LanguageItems[1]->text(), "Francais");
    EXPECT_EQ(w->LanguageItems[1]->data().toInt(), 2);
    EXPECT_TRUE(w->LanguageItems[0]->isChecked());
    EXPECT_EQ(w->windowTitle(), "Feldanzeige");

    // Goes through the action as a user's click does; N11Click is called directly elsewhere to
    // reach the handler without it.
    languageItem(*w, "Francais")->trigger();
    EXPECT_EQ(w->LanguageIndex, 1);
    EXPECT_TRUE(w->LanguageItems[1]->isChecked());
    EXPECT_FALSE(w->LanguageItems[0]->isChecked());
    EXPECT_EQ(w->windowTitle(), "Champ proche");

    // The checked item again does not reload: the changed file is not read.
    writeFileBytes(dir / "FrancaisVR.txt", "fr\nCharset 0\nVireoForm\nCaption Autre\n");
    languageItem(*w, "Francais")->trigger();
    // The direct call shows that the handler itself ignores the item already in force, whether or
    // not the action fires.
    w->N11Click(w->LanguageItems[1]);
    EXPECT_EQ(w->windowTitle(), "Champ proche");
    EXPECT_TRUE(w->LanguageItems[1]->isChecked());
    // Leaving and coming back reads the file again, so the texts are not cached between choices.
    languageItem(*w, "Deutsch")->trigger();
    languageItem(*w, "Francais")->trigger();
    EXPECT_EQ(w->windowTitle(), "Autre");
}

TEST(Language, SectionsApplyTheirEntriesOnly) {
    const fs::path dir = appTempDir("lang-sections");
    UseLanguageFolder use(dir);
    writeFileBytes(dir / "vrlangu.txt", "English.txt\nTest.txt\n");
    auto w = window();
    // Taken while neither file exists, so these are the texts built into the window.
    const QStringList builtIn = windowTexts(*w);
    const std::vector<QAction*> items = menuItems(*w);

    // 20 menu entries and "//"; entry 16 holds a "/"; six bottom-panel entries.
    std::string file = "test\nCharset 0\n" + menuSection(20) + "//\nM20 Never\n";
    // Six entries for seven texts: "Rechnen" goes to CalcBtn and "Lin." to the first scale button,
    // which leaves ZoomLb without one.
    file += "BedinPanel\nb0 Rechnen\nb1 Feld\nb2 Schnitt\nb3 Projektion\nb4 Skala\nb5 Lin.\n";
    writeFileBytes(dir / "TestVR.txt", file);
    languageItem(*w, "Test")->trigger();
    for (int n = 0; n < 20; ++n)
        EXPECT_EQ(items[std::size_t(n)]->text(), QString("Item%1").arg(n));
    // Entries from 20 on were not given, and "M20 Never" stands after "//", so they keep their
    // built-in texts. The + 1 skips the window title at the head of builtIn.
    for (std::size_t n = 20; n < items.size(); ++n)
        EXPECT_EQ(items[n]->text(), builtIn[qsizetype(n) + 1]) << n;
    EXPECT_EQ(w->windowTitle(), builtIn[0]);
    EXPECT_EQ(w->CalcBtn->text(), "Rechnen");
    EXPECT_EQ(w->ScaleRG->button(0)->text(), "Lin.");
    EXPECT_EQ(w->ZoomLb->text(), "Zoom");
    EXPECT_EQ(w->GroupBox2->title(), "Max. of the scale");

    // "Normiert/Auto" as entry 16; "//" as an entry ends the section; the slice panel.
    file = "test\nCharset 0\nMainMenu\n";
    // Sixteen lines with the same first word fill entries 0 to 15, which shows that position
    // counts and not the key. The line after them is therefore entry 16, Set2.
    for (int n = 0; n < 16; ++n)
        file += "k Item" + std::to_string(n) + "\n";
    file += "16 Normiert/Auto\n//\n17 Never\nSlicePan\ns0 Skalenmaximum\ns1 Norm./Auto\n";
    writeFileBytes(dir / "EnglishVR.txt", file);
    // English was in force at startup, but Test has been chosen since, so this choice does load
    // the file just written.
    languageItem(*w, "English")->trigger();
    EXPECT_EQ(w->Set2->text(), "Normiert/Auto");
    // The section ended before entry 17, so SliceNorm still has the text the Test file gave it.
    EXPECT_EQ(w->SliceNorm->text(), "Item17");
    EXPECT_EQ(w->GroupBox2->title(), "Skalenmaximum");
    EXPECT_EQ(w->NormalCB->text(), "Norm./Auto");
    EXPECT_EQ(w->SliceDataCB->text(), "Selected slice");
    EXPECT_EQ(w->CalcBtn->text(), "Rechnen"); // the previous language's text stays
    EXPECT_TRUE(w->LastMessage.isEmpty()) << w->LastMessage.toStdString();
}

TEST(Language, DialogLines) {
    const fs::path dir = appTempDir("lang-dialogs");
    UseLanguageFolder use(dir);
    writeFileBytes(dir / "vrlangu.txt", "A.txt\nB.txt\n");
    // Dialog lines keep their number, as it tells the dialog which text a line is for: 0 is the
    // title and 3 the start label. The label adds "(m)" straight after the text, so "3 Anfang "
    // needs its trailing blank to give "Anfang (m)".
    writeFileBytes(dir / "AVR.txt", "a\nCharset 0\nSetDataForm\n0 Berechnung\n1 Los\n2 Abbruch\n"
                                    "3 Anfang \n//\nSetColorForm\n0 Farben\n1 Standard\n//\n");
    writeFileBytes(dir / "BVR.txt", "b\nCharset 0\nSetDataForm\n0 Zweite\n");
    auto w = window();
    EXPECT_EQ(w->SetColorFormLines, (QStringList{"0 Farben", "1 Standard"}));
    // The window holds one copy of the lines and the editor's class another, and both must follow
    // a change of language.
    EXPECT_EQ(TSetColorForm::languageLines(), w->SetColorFormLines);
    EXPECT_EQ(w->SetDataForm->languageLines(),
              (QStringList{"0 Berechnung", "1 Los", "2 Abbruch", "3 Anfang "}));
    w->SetDataForm->show();
    EXPECT_EQ(w->SetDataForm->StartLb->text(), "Anfang (m)");
    EXPECT_EQ(w->SetDataForm->windowTitle(), "Berechnung");
    w->SetDataForm->hide();

    // A file without "SetColorForm" empties the editor's lines; the setup dialog takes the new
    // lines at its next showing, and a line the file does not give keeps its text.
    EXPECT_EQ(colorEditorTexts(*w), (std::pair<QString, QString>{"Farben", "Standard"}));
    languageItem(*w, "B")->trigger();
    EXPECT_TRUE(w->SetColorFormLines.isEmpty());
    EXPECT_TRUE(TSetColorForm::languageLines().isEmpty());
    // The lines have changed already, but the title waits for the next showing.
    EXPECT_EQ(w->SetDataForm->windowTitle(), "Berechnung");
    w->SetDataForm->show();
    EXPECT_EQ(w->SetDataForm->windowTitle(), "Zweite");
    EXPECT_EQ(w->SetDataForm->StartLb->text(), "Anfang (m)"); // not given: kept
    w->SetDataForm->hide();
    // With no lines the colour editor shows its built-in texts, while the setup dialog keeps the
    // texts of the earlier language.
    EXPECT_EQ(colorEditorTexts(*w), (std::pair<QString, QString>{"Colors of scale", "Default"}));
}

TEST(Language, BadFilesSayWhatIsWrongOnce) {
    const fs::path dir = appTempDir("lang-bad");
    UseLanguageFolder use(dir);
    const QString list = QString::fromStdString((dir / "vrlangu.txt").string());
    writeFileBytes(dir / "vrlangu.txt", "A.txt\nB.txt\nC.txt\nD.txt\n");
    // Line 2 without a number: the dialog lines are taken, the rest is not applied.
    writeFileBytes(dir / "AVR.txt",
                   "a\nCharset x\nVireoForm\nCaption Neu\nSetColorForm\n0 Farben\n");
    writeFileBytes(dir / "BVR.txt", "b");
    using namespace std::string_literals;
    writeFileBytes(dir / "CVR.txt", "\0\xff\xfe\x01\r\x80 5\r\n\x80//\nMainMenu\n\x81"s);
    fs::create_directory(dir / "DVR.txt");
    auto w = window();
    const QString title = w->windowTitle();
    EXPECT_TRUE(w->LastMessage.contains("AVR.txt") && w->LastMessage.contains("line 2"))
        << w->LastMessage.toStdString();
    EXPECT_EQ(w->SetColorFormLines, QStringList{"0 Farben"});
    EXPECT_EQ(w->windowTitle(), title);
    // Messages are cleared before each choice so that the next check cannot be met by an earlier
    // one.
    w->LastMessage.clear();
    w->LanguageItems[1]->trigger();
    EXPECT_TRUE(w->LastMessage.contains("BVR.txt")) << w->LastMessage.toStdString();
    EXPECT_TRUE(w->SetColorFormLines.isEmpty());
    w->LastMessage.clear();
    w->LanguageItems[2]->trigger(); // junk: applied as far as it reads, no message
    EXPECT_EQ(w->FileMenu->menuAction()->text(), QString::fromUtf8("\uFFFD"));
    EXPECT_TRUE(w->LastMessage.isEmpty()) << w->LastMessage.toStdString();
    w->LanguageItems[3]->trigger(); // a folder, not a file: nothing changes
    EXPECT_TRUE(w->LastMessage.isEmpty());
    EXPECT_EQ(w->LanguageIndex, 3);

    // A stored index beyond the list: the menu is built, nothing applied, the list named.
    writeFileBytes(dir / "vrlangu.txt", "A.txt\n");
    w.reset();
    // Built by hand and not with window(), because the index has to change before the events are
    // processed. The constructor has filled the menu already, so the items and the menu are
    // emptied before BuildLanguageMenu runs again.
    auto v = std::make_unique<TVireoForm>();
    v->LanguageIndex = 7;
    v->LanguageItems.clear();
    v->N11->clear();
    v->QuietMessages = true;
    v->BuildLanguageMenu();
    QCoreApplication::processEvents();
    EXPECT_EQ(v->LanguageItems.size(), 1u);
    // Index 7 matches none of the items, so none may look chosen.
    EXPECT_FALSE(v->LanguageItems[0]->isChecked());
    EXPECT_TRUE(v->LastMessage.contains(list) && v->LastMessage.contains("7"))
        << v->LastMessage.toStdString();
    // No item was applied: choosing the only one applies it.
    v->LastMessage.clear();
    v->LanguageItems[0]->trigger();
    EXPECT_TRUE(v->LastMessage.contains("AVR.txt"));
}

TEST(Language, ShippedLanguagesChangeEveryText) {
    // The folder the build puts beside the program.
    const fs::path dir = fs::path(VIREO_BINARY_DIR) / "Language";
    UseLanguageFolder use(dir);
    auto w = window();
    const QStringList builtIn = windowTexts(*w);
    QStringList names;
    for (QAction* a : w->LanguageItems)
        names << a->text();
    // Later steps look items up by name and by index, so the test stops here if the list differs.
    ASSERT_EQ(names, (QStringList{"English", "German", "Russian", "French", "Ukrainian"}));
    // Index 0 is English and keeps the built-in texts.
    EXPECT_TRUE(w->LanguageItems[0]->isChecked());
    EXPECT_EQ(windowTexts(*w), builtIn);
    // The number of lines each shipped file has to give its dialogs; the same counts are checked
    // for the other languages below.
    EXPECT_EQ(w->SetDataFormLines.size(), 7);
    EXPECT_EQ(w->SetColorFormLines.size(), 4);

    // What one shipped language must show. startLb is the finished label with its unit, not the
    // text in the file.
    struct Expect {
        const char* name;
        int charset;
        const char *caption, *open, *startLb;
        QStringList alike; // the words the language shares with English
    };
    const Expect languages[] = {
        {"German", 0, "Vireo - Antennen-Nahfeld", "Ö&ffnen...", "Anfang (m)", {"Linear"}},
        {"Russian", 204, "Vireo - ближнее поле антенны", "&Открыть...", "Начало (m)", {}},
        {"French", 0, "Vireo - champ proche d'antenne", "&Ouvrir...", "Début (m)", {}},
        {"Ukrainian", 204, "Vireo - ближнє поле антени", "&Відкрити...", "Початок (m)", {}},
    };
    for (const Expect& e : languages) {
        SCOPED_TRACE(e.name);
        languageItem(*w, e.name)->trigger();
        EXPECT_EQ(w->LanguageCharset, e.charset);
        const QStringList texts = windowTexts(*w);
        ASSERT_EQ(texts.size(), builtIn.size());
        for (qsizetype i = 0; i < texts.size(); ++i) {
            // A word shared with English may stay the same, but it is still checked for U+FFFD
            // below, the sign of a wrong charset number.
            if (!e.alike.contains(texts[i])) {
                EXPECT_NE(texts[i], builtIn[i]) << i;
            }
            EXPECT_FALSE(texts[i].contains(QChar(0xFFFD))) << i;
        }
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(e.caption));
        EXPECT_EQ(w->Open1->text(), QString::fromUtf8(e.open));
        EXPECT_EQ(w->SetDataFormLines.size(), 7);
        EXPECT_EQ(w->SetColorFormLines.size(), 4);
        // The setup dialog takes its new lines only when it is shown, so its texts are read
        // between show and hide.
        w->SetDataForm->show();
        EXPECT_EQ(w->SetDataForm->StartLb->text(), QString::fromUtf8(e.startLb));
        EXPECT_NE(w->SetDataForm->CancelBtn->text(), "Cancel");
        w->SetDataForm->hide();
        const auto editor = colorEditorTexts(*w);
        EXPECT_NE(editor.first, "Colors of scale");
        EXPECT_NE(editor.second, "Default");
    }
    // English again puts back every built-in text.
    languageItem(*w, "English")->trigger();
    // A window entry missing from a file would keep the previous language's text, so this holds
    // only if the English file gives every entry that Ukrainian changed.
    EXPECT_EQ(windowTexts(*w), builtIn);
    EXPECT_EQ(w->LanguageIndex, 0);
    EXPECT_TRUE(w->LastMessage.isEmpty()) << w->LastMessage.toStdString();
}

TEST(Language, ChoiceSurvivesARestart) {
    const fs::path dir = appTempDir("lang-restart");
    // Set before the first window, so that both windows use a settings file in the test's own
    // folder.
    SettingsPathOverride = QString::fromStdString((dir / "Vireo.ini").string());
    UseLanguageFolder use(fs::path(VIREO_BINARY_DIR) / "Language");
    {
        auto w = window();
        languageItem(*w, "Ukrainian")->trigger();
        // The window is closed as a user would close it before it is destroyed; the second window
        // must then find the choice in the settings.
        w->close();
    }
    auto w = window();
    // The stored index counts from 0, so the fifth language is 4. The two texts checked last show
    // that the file was applied at startup and not only the item checked.
    EXPECT_EQ(w->LanguageIndex, 4);
    EXPECT_TRUE(w->LanguageItems[4]->isChecked());
    EXPECT_FALSE(w->LanguageItems[0]->isChecked());
    EXPECT_EQ(w->N11->title(), QString::fromUtf8("Мова"));
    EXPECT_EQ(w->Set2->text(), QString::fromUtf8("Нормована/Авто"));
}
