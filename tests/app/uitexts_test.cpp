// The program's own texts in every shipped language: each language file gives every key the
// window asks for, and a window in another language shows none of our English texts.
#include "dbrangefeature.h"
#include "everyday_fixture.h"
#include "exportfeature.h"
#include "helpfeature.h"
#include "language.h"
#include "plotimagefeature.h"
#include "recentfeature.h"
#include "setcolorform.h"
#include "setdataform.h"
#include "uitext.h"
#include "windowfiles.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const fs::path kShipped = fs::path(VIREO_BINARY_DIR) / "Language";

// Points the global language folder at the shipped files for the life of the object. The
// destructor clears it, along with the colour form's lines, so that neither outlives the test.
struct ShippedFolder {
    ShippedFolder() { LanguageFolder = QString::fromStdString(kShipped.string()); }
    ~ShippedFolder() {
        LanguageFolder.clear();
        TSetColorForm::setLanguageLines({});
    }
};

using KeyedTexts = std::map<std::pair<std::string, std::string>, std::string>;

// The cast matters: tolower() is undefined for negative values, which a plain char may hold for
// bytes above 127.
std::string lowered(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Every keyed entry of a language file, by lower-case (section, key).
KeyedTexts keyedTextsOf(const fs::path& file) {
    // Binary mode hands the bytes to the reader unchanged, with no conversion of line ends.
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const LanguageText text = readLanguageText(bytes.str());
    KeyedTexts out;
    // Just the sections asked for so far are read, so the window has to have requested its texts
    // before this runs. The set keeps a section with many keys from being read again for each.
    std::set<std::string> sections;
    for (const UiTextEntry& e : askedUiTexts())
        sections.insert(e.section);
    for (const std::string& section : sections)
        for (auto& [key, t] : keyedSectionEntries(text.lines, section))
            out[{lowered(section), lowered(key)}] = t;
    return out;
}

// Every text the window and `extra` (dialogs seen while they were open) show.
void collectTexts(QObject* root, QStringList& out) {
    // findChildren() goes through all levels below the root but leaves out the root itself, so a
    // dialog's own title has to be added by the caller.
    for (QAction* a : root->findChildren<QAction*>())
        out << a->text() << a->statusTip() << a->toolTip();
    for (QWidget* w : root->findChildren<QWidget*>()) {
        out << w->toolTip() << w->windowTitle();
        if (auto* l = qobject_cast<QLabel*>(w))
            out << l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            out << b->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            out << g->title();
        else if (auto* m = qobject_cast<QMenu*>(w))
            out << m->title();
    }
}

// The texts of labels and buttons that do not fit their controls (a control that a layout
// places grows with its text; those of the fixed dialogs do not).
QStringList cutTexts(QWidget* root) {
    QStringList cut;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // isHidden() is true for a control hidden itself, not for one whose parent merely is not
        // visible, so controls in a window not on screen are still measured.
        if (w->isHidden())
            continue;
        QString text;
        int room = w->width();
        if (auto* l = qobject_cast<QLabel*>(w)) {
            // One line's width says nothing about wrapped text, markup or a picture, so such
            // labels are left out.
            if (l->wordWrap() || l->textFormat() == Qt::RichText || !l->pixmap().isNull())
                continue;
            text = l->text();
            room = l->contentsRect().width();
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            text = b->text();
            if (!qobject_cast<QPushButton*>(w)) {
                // A check box or radio button: its indicator and text as the style sizes them.
                const bool radio = qobject_cast<QRadioButton*>(w) != nullptr;
                const int indicator =
                    w->style()->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth
                                                  : QStyle::PM_IndicatorWidth,
                                            nullptr, w) +
                    w->style()->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing
                                                  : QStyle::PM_CheckBoxLabelSpacing,
                                            nullptr, w);
                // With a control 120 wide, an indicator of 13 and a spacing of 4, the text has 103
                // pixels; a text of exactly 103 still fits.
                room -= indicator;
                // The ampersand marks the shortcut letter and is not drawn, so it must not count
                // towards the width.
                text.remove('&');
                if (!text.isEmpty() && w->fontMetrics().horizontalAdvance(text) > room)
                    cut << w->objectName() + ": \"" + text + "\"";
                continue;
            }
            room -= 8; // the frame of a push button
        } else {
            continue;
        }
        text.remove('&');
        if (!text.isEmpty() && w->fontMetrics().horizontalAdvance(text) > room)
            cut << w->objectName() + ": \"" + text + "\"";
    }
    return cut;
}

// Opens every menu, dialog and message of ours once, as a user would, gathering what they
// show; the dialogs are answered at once.
QStringList openEverything(TVireoForm& w, const fs::path& dir) {
    QStringList seen;
    // Takes the place of the modal run, so no step waits for a user. The dialog is shown first
    // because its layouts give the controls their sizes only then, and cutTexts() needs those
    // sizes.
    w.ExecDialog = [&](QDialog& d) {
        d.show();
        collectTexts(&d, seen);
        // File and message dialogs are Qt's own and lay themselves out, so just the other dialogs
        // are checked for cut texts.
        if (!qobject_cast<QFileDialog*>(&d) && !qobject_cast<QMessageBox*>(&d))
            for (const QString& c : cutTexts(&d))
                ADD_FAILURE() << "cut off in " << d.objectName().toStdString() << ": "
                              << c.toStdString();
        seen << d.windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(&d))
            seen << box->text() << box->informativeText();
        if (auto* f = qobject_cast<QFileDialog*>(&d))
            seen << f->nameFilters();
        d.hide();
        return false;
    };
    auto message = [&](const std::function<void()>& act) {
        // Cleared first, so that a message left by an earlier step cannot pass for the one
        // expected from this act.
        w.LastMessage.clear();
        act();
        EXPECT_FALSE(w.LastMessage.isEmpty());
        seen << w.LastMessage;
    };
    for (QMenu* m : w.findChildren<QMenu*>()) {
        // Sends the signals of an opening menu without popping it up, so that whatever is
        // connected to them runs; the items are gathered with the window at the end.
        emit m->aboutToShow();
        emit m->aboutToHide();
    }
    // The store still holds the file of the previous pass when the function runs again for the
    // next language; emptying it brings the message for missing data back each time.
    fieldStore() = FieldStore{};
    message([&] { w.feature<ExportFeature>()->ExportProfile1Click(); }); // nothing loaded
    const std::string data = (dir / "texts.vrd").string();
    writeEverydayVrd(data);
    EXPECT_TRUE(w.OpenDataFile(QString::fromStdString(data)));
    QCoreApplication::processEvents();
    // The same click as above, now with data loaded, so it takes the path beyond the missing data
    // message.
    w.feature<ExportFeature>()->ExportProfile1Click();
    w.feature<ExportFeature>()->ExportSlice1Click();
    {
        // This dialog is only prepared, never shown: the window's handler fills it in and its name
        // filters are read.
        QFileDialog open;
        open.setOption(QFileDialog::DontUseNativeDialog);
        w.FileOpen1BeforeExecute(open);
        seen << open.nameFilters();
    }
    w.SaveBildClick();
    w.feature<PlotImageFeature>()->SavePlotImage1Click();
    w.feature<DbRangeFeature>()->DbRange1Click();
    w.feature<HelpFeature>()->About1Click();
    w.N6Click();
    // The three acts that follow are meant to fail, on a folder, a file and a help page that do
    // not exist, since their messages appear in no other step.
    message([&] {
        w.feature<ExportFeature>()->exportCsvTo(
            true, QString::fromStdString((dir / "no/such/x.csv").string()));
    });
    message([&] {
        w.feature<RecentFeature>()->openRecentFile(
            QString::fromStdString((dir / "gone.vrd").string()));
    });
    // The page's path is put back afterwards because the same window serves every language.
    const QString help = w.HelpPageEng;
    w.HelpPageEng = QString::fromStdString((dir / "no-such-page.html").string());
    message([&] { w.OnlineENG1Click(); });
    w.HelpPageEng = help;
    // Shown directly and not through ExecDialog, so its texts are gathered and measured here.
    w.SetDataForm->show();
    collectTexts(w.SetDataForm.get(), seen);
    for (const QString& c : cutTexts(w.SetDataForm.get()))
        ADD_FAILURE() << "cut off in the setup: " << c.toStdString();
    w.SetDataForm->hide();
    // The hook holds a reference to the local list of texts, so it has to go before the function
    // returns; a dialog opened later would otherwise write to a dead object.
    w.ExecDialog = nullptr;
    w.refreshReadout();
    collectTexts(&w, seen);
    for (const QString& c : cutTexts(&w))
        ADD_FAILURE() << "cut off in the window: " << c.toStdString();
    return seen;
}

// The order of the lines counts: the test uses the same index for a name here and for the window's
// language item. A list that cannot be opened gives no names, which the test's check of the count
// catches.
std::vector<std::string> shippedLanguages() {
    std::vector<std::string> names;
    std::ifstream list(kShipped / "vrlangu.txt");
    for (std::string line; std::getline(list, line);) {
        // getline() leaves the carriage return of a CRLF line on systems that do not convert it,
        // and it would end up in the file name.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (!line.empty())
            names.push_back(languageNameOf(line));
    }
    return names;
}

} // namespace

// The texts asked for are those of the whole process: the check runs in a process of its own,
// so that the keys other tests make up stay out of it.
TEST(UiTexts, EveryShippedLanguageGivesEveryKeyAndShowsNoEnglishOfOurs) {
    // Without the variable the test starts its own program again with the variable set and judges
    // the result; the child finds it set and goes on to the real check instead of starting
    // another.
    if (!qEnvironmentVariableIsSet("VIREO_TEST_UITEXTS")) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VIREO_TEST_UITEXTS", "1");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(
            QCoreApplication::applicationFilePath(),
            {"--gtest_filter=UiTexts.EveryShippedLanguageGivesEveryKeyAndShowsNoEnglishOfOurs"});
        ASSERT_TRUE(p.waitForFinished(120000));
        const std::string out = p.readAll().toStdString();
        EXPECT_EQ(p.exitCode(), 0) << out;
        // An exit code of 0 alone is not enough, as a filter that matches nothing also succeeds.
        // The filter spells out the test's name, so renaming the test without it fails here.
        EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
        return;
    }
    // Made before the window, so that the folder is set when the window opens, and destroyed after
    // it.
    ShippedFolder use;
    const fs::path dir = appTempDir("uitexts");
    auto w = openWindow();
    // This first pass is run for its side effect: it makes the window ask for its texts, which
    // fills the list read next. What it shows is not compared, as English is expected.
    openEverything(*w, dir);
    const std::vector<UiTextEntry> asked = askedUiTexts();
    ASSERT_FALSE(asked.empty());
    const std::vector<std::string> languages = shippedLanguages();
    ASSERT_EQ(languages.size(), 5u);

    for (std::size_t n = 0; n < languages.size(); ++n) {
        const std::string& language = languages[n];
        SCOPED_TRACE(language);
        const KeyedTexts file = keyedTextsOf(kShipped / (language + "VR.txt"));
        for (const UiTextEntry& e : asked) {
            const auto found = file.find({lowered(e.section), lowered(e.key)});
            ASSERT_NE(found, file.end()) << "no " << e.section << "/" << e.key;
            EXPECT_FALSE(found->second.empty()) << e.section << "/" << e.key;
            // These three bytes are U+FFFD in UTF-8, the replacement character a decoder puts
            // where it cannot read the input.
            EXPECT_EQ(found->second.find("\xEF\xBF\xBD"), std::string::npos)
                << e.section << "/" << e.key; // every character in the file's code page
        }
        // The first language has had its keys checked above; only the search for English texts is
        // skipped.
        if (n == 0)
            continue; // English
        w->N11Click(w->LanguageItems[n]);
        const QStringList shown = openEverything(*w, dir);
        for (const UiTextEntry& e : asked) {
            const std::string& translated = file.at({lowered(e.section), lowered(e.key)});
            if (translated == e.text)
                continue; // the same word in both languages
            // A message with arguments: the English words before the first one.
            QString english = QString::fromStdString(e.text);
            // Without a percent sign indexOf() gives -1 and left() then returns the whole text.
            // "Cannot write %1 now" is cut to "Cannot write"; a text that begins with an argument
            // becomes empty and is skipped below.
            english = english.left(english.indexOf('%')).trimmed();
            if (english.size() < 2)
                continue;
            for (const QString& s : shown) {
                // A short word could stand inside a translated one, so below 12 characters the
                // whole text must be equal. "Cannot write" has exactly 12 and is searched for
                // within each text, as a message goes on with its arguments.
                const bool englishShown = english.size() < 12 ? s == english : s.contains(english);
                EXPECT_FALSE(englishShown)
                    << e.section << "/" << e.key << ": \"" << s.toStdString() << "\"";
            }
        }
    }
    w->N11Click(w->LanguageItems[0]);
}
