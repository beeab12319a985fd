// Window captions as the window system shows them, and Qt's own texts in the chosen language.
#include "apptest.h"
#include "setcolorform.h"
#include "setdataform.h"
#include "windowfiles.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>

namespace {

// The window's title as the window manager reads it (_NET_WM_NAME, set by the toolkit).
QString shownTitle(QWidget& w) {
    QProcess p;
    // winId() creates the native window if there is none yet, so xprop has an id to query. The id
    // is passed in decimal, which xprop accepts.
    p.start("xprop", {"-id", QString::number(w.winId()), "_NET_WM_NAME"});
    // waitForFinished() is also false when xprop cannot be started, so exitCode() is read only
    // after a run that ended in time.
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return QStringLiteral("<xprop failed>");
    // _NET_WM_NAME(UTF8_STRING) = "Vireo"
    const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    const qsizetype first = out.indexOf('"');
    // Cuts between the first and the last quote, so quotes inside a title survive. In the line
    // above they stand at 28 and 34, which leaves 34 - 28 - 1 = 5 characters. Output without a
    // quote comes back whole, so a failed comparison shows it.
    return first < 0 ? out : out.mid(first + 1, out.lastIndexOf('"') - first - 1);
}

// LanguageFolder is global. The destructor resets it even when an ASSERT leaves the test early, so
// later tests start without a folder.
struct ShippedLanguages {
    ShippedLanguages() { LanguageFolder = QString::fromStdString(VIREO_BINARY_DIR "/Language"); }
    ~ShippedLanguages() {
        LanguageFolder.clear();
        TSetColorForm::setLanguageLines({});
    }
};

} // namespace

TEST(Captions, TheWindowSystemShowsTheWindowsOwnCaptions) {
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "the captions are read from X11";
    // Declared before the window, hence destroyed after it: the folder is not cleared under a live
    // window.
    ShippedLanguages use;
    auto w = openWindow();
    EXPECT_EQ(QCoreApplication::applicationName(), "Vireo viewer");
    EXPECT_EQ(shownTitle(*w), "Vireo");
    w->SetDataForm->show();
    (void)QTest::qWaitForWindowExposed(w->SetDataForm.get());
    EXPECT_EQ(shownTitle(*w->SetDataForm), w->SetDataForm->windowTitle());
    EXPECT_EQ(shownTitle(*w->SetDataForm), "Calculation setup");
    w->SetDataForm->hide();

    w->N11Click(w->LanguageItems[1]); // German
    EXPECT_EQ(shownTitle(*w), "Vireo - Antennen-Nahfeld");
    QString editorTitle;
    // Takes the place of the dialog's modal run, which would block the test: shows the dialog,
    // reads its native title and returns false.
    w->ExecDialog = [&](QDialog& d) {
        d.show();
        (void)QTest::qWaitForWindowExposed(&d);
        editorTitle = shownTitle(d);
        EXPECT_EQ(editorTitle, d.windowTitle());
        d.hide();
        return false;
    };
    w->N6Click();
    // An empty title would mean that the hook never ran.
    EXPECT_FALSE(editorTitle.isEmpty());
    EXPECT_FALSE(editorTitle.contains("Vireo viewer")) << editorTitle.toStdString();
    // The hook refers to the local editorTitle, which is destroyed before the window.
    w->ExecDialog = nullptr;
    w->N11Click(w->LanguageItems[0]);
}

TEST(Captions, QtsOwnTextsFollowTheLanguage) {
    ShippedLanguages use;
    // A name with a region is cut to its language, and an unknown name gives an empty code.
    const std::pair<const char*, const char*> codes[] = {
        {"English", "en"},   {"German", "de"}, {"Russian", "ru"}, {"French", "fr"},
        {"Ukrainian", "uk"}, {"Polish", "pl"}, {"pt_BR", "pt"},   {"Klingonish", ""},
    };
    for (auto [name, code] : codes)
        EXPECT_EQ(qtLanguageCodeOf(name), code) << name;

    auto w = openWindow();
    // Makes a new box for each call, because the standard buttons get their texts when they are
    // created.
    auto buttons = [] {
        QMessageBox box(QMessageBox::Question, "t", "t", QMessageBox::Yes | QMessageBox::Cancel);
        return box.button(QMessageBox::Yes)->text() + "|" + box.button(QMessageBox::Cancel)->text();
    };
    const QString english = buttons();
    EXPECT_EQ(english, "&Yes|Cancel");
    // The number is the index into LanguageItems. The & marks the shortcut letter, which may stand
    // inside the word.
    const std::pair<int, const char*> languages[] = {
        {1, "&Ja|Abbrechen"}, {2, "&Да|Отмена"}, {3, "&Oui|Annuler"}, {4, "Т&ак|Скасувати"}};
    for (auto [index, want] : languages) {
        w->N11Click(w->LanguageItems[std::size_t(index)]);
        EXPECT_EQ(buttons(), QString::fromUtf8(want)) << index;
    }
    w->N11Click(w->LanguageItems[0]);
    EXPECT_EQ(buttons(), english);
}
