// Main window: the Language menu and the language files.
#include "vireoform.h"
#include "windowfiles.h"

#include "language.h"
#include "setcolorform.h"
#include "setdataform.h"
#include "uitext.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <string>

// When not empty, this folder overrides the search in languageFolder().
QString LanguageFolder;

namespace {

// Upper bound of the items in the Language menu; further lines of the list get no item.
constexpr int kMaxLanguageItems = 40;
// Larger files are not language files; reading them would only stall the window.
constexpr qint64 kMaxLanguageFileBytes = 4 << 20;

// The length is passed along, so the conversion does not stop at a zero byte inside the string.
QString toQString(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QStringList toQStringList(const std::vector<std::string>& v) {
    QStringList out;
    out.reserve(qsizetype(v.size()));
    for (const std::string& s : v)
        out << toQString(s);
    return out;
}

// A menu caption shows "&" as the accelerator mark: a literal one is doubled.
QString captionOf(const QString& name) {
    return QString(name).replace('&', "&&");
}

// Undoes captionOf: "A&B" becomes the caption "A&&B" and comes back as "A&B". N11Click needs this
// because it builds the name of the language file from the caption.
QString nameOfCaption(const QString& caption) {
    return QString(caption).replace("&&", "&");
}

// The keyed entries of every section: a section starts on a line without a blank that follows
// a line starting with "/" (or line 2).
std::vector<UiTextEntry> keyedTextsOf(const std::vector<std::string>& lines) {
    std::vector<UiTextEntry> out;
    // The first two lines are skipped as the head of the file, so the earliest section name can
    // stand at index 2.
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const std::string& name = lines[i];
        // A line counts as a section name only if it is not empty, holds neither a blank nor a
        // slash, and follows a line starting with "/". Index 2 is excused from the last condition:
        // with "/" at index 7, "Help" at index 8 opens a section, but the same word at index 9
        // does not.
        if (name.empty() || name.find(' ') != std::string::npos ||
            name.find('/') != std::string::npos || (i > 2 && lines[i - 1].rfind('/', 0) != 0))
            continue;
        for (auto& [key, text] : keyedSectionEntries(lines, name))
            out.push_back({name, std::move(key), std::move(text)});
    }
    return out;
}

} // namespace

// An explicit folder wins, then the one beside the program, then the shared one of an installed
// tree. The shared folder is taken only if it exists and the one beside the program does not. With
// neither present the path beside the program is returned, so callers always get a path but must
// check the files in it.
QString languageFolder() {
    if (!LanguageFolder.isEmpty())
        return LanguageFolder;
    const QString program = QCoreApplication::applicationDirPath();
    const QString beside = program + "/Language";
    const QString shared = QDir::cleanPath(program + "/../share/vireo/Language");
    if (!QFileInfo(beside).isDir() && QFileInfo(shared).isDir())
        return shared;
    return beside;
}

void TVireoForm::languageMessage(const QString& text) {
    // The menu is built inside the window's construction: its messages wait until it runs.
    if (m_buildingLanguageMenu)
        QTimer::singleShot(0, this, [this, text] { showMessage(text); });
    else
        showMessage(text);
}

// Adds one menu item for each line of the list file, up to the limit, then loads the file of the
// language at LanguageIndex. The texts are reset first, so whatever the language file does not
// supply stays built in.
void TVireoForm::BuildLanguageMenu() {
    m_buildingLanguageMenu = true;
    // The destructor clears the flag on every way out, including the early returns. Left set, it
    // would make later messages from languageMessage wait for the event loop as well.
    const struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_buildingLanguageMenu};
    // A new window starts from the built-in texts: its own, the text table's and Qt's.
    setUiTexts({});
    applyQtTranslation(QStringLiteral("English"));
    const QString folder = languageFolder() + "/";
    QString listFile = folder + "zbllanguage.txt";
    // Two names are accepted for the list; the second is tried only when the first is not a file.
    if (!QFileInfo(listFile).isFile())
        listFile = folder + "vrlangu.txt";
    auto* group = new QActionGroup(this);
    group->setObjectName("LanguageGroup");
    auto addItem = [&](const QString& name, int tag, bool checked) {
        QAction* a = N11->addAction(captionOf(name));
        a->setObjectName(QString("Language%1").arg(tag));
        a->setVisible(true);
        a->setCheckable(true);
        a->setData(tag);
        a->setChecked(checked);
        // Kept apart from the checked state, which a click changes before N11Click runs. It marks
        // the language last applied.
        a->setProperty("applied", checked);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, a] { N11Click(a); });
        LanguageItems.push_back(a);
        return a;
    };

    if (!QFileInfo(listFile).isFile()) {
        // Without a list there is a single item, checked and marked as applied, so clicking it
        // loads nothing.
        addItem("English", 1, true);
        return;
    }
    QFile f(listFile);
    QByteArray bytes;
    // A file that cannot be opened or is too large leaves the bytes empty, as an empty list file
    // would.
    if (f.open(QIODevice::ReadOnly) && f.size() <= kMaxLanguageFileBytes)
        bytes = f.readAll();
    const std::vector<std::string> lines =
        splitTextLines(decodeListText(std::string_view(bytes.constData(), bytes.size())));
    if (lines.empty())
        return;
    // A negative stored index means the first language of the list.
    if (LanguageIndex < 0)
        LanguageIndex = 0;
    const std::size_t count = std::min<std::size_t>(lines.size(), kMaxLanguageItems);
    // The tags count from 1 and the index from 0: the first line gets tag 1 and the name
    // "Language1". N11Click subtracts the 1 again.
    for (std::size_t i = 0; i < count; ++i)
        addItem(toQString(languageNameOf(lines[i])), int(i) + 1, int(i) == LanguageIndex);

    // Compared with the number of lines in the file, not with the capped number of items. With 3
    // lines the indexes 0 to 2 are valid and 3 ends here.
    if (std::size_t(LanguageIndex) >= lines.size()) {
        const QString text =
            ownText("LanguageIndexBeyond",
                    "The language list %1 has %2 lines: the stored language index %3 is beyond "
                    "its end. No language file was applied.",
                    {QDir::toNativeSeparators(listFile), QString::number(lines.size()),
                     QString::number(LanguageIndex)});
        languageMessage(text);
        return;
    }
    // The file name is the language's name plus "VR.txt", as in "GermanVR.txt". LoadLanguageFile
    // counts on that ending.
    LoadLanguageFile(folder + toQString(languageNameOf(lines[std::size_t(LanguageIndex)])) +
                     "VR.txt");
}

// The flag is stored, so the kind of caption now shown can be told later. The note is added only
// to a caption that names the file.
void TVireoForm::showCaption(bool fileNamed) {
    m_fileCaption = fileNamed;
    // What the load said of the field goes with its name ("resampled to 10 mm").
    const QString note = ShownFieldNote.isEmpty() ? QString() : "  (" + ShownFieldNote + ")";
    setWindowTitle(fileNamed ? uiText("Caption", "NearField", "Near field") + "  " +
                                   RememberedFileName + note
                             : LanguageCaption);
}

void TVireoForm::N11Click(QAction* item) {
    if (!item)
        return;
    LanguageIndex = item->data().toInt() - 1;
    // The group has checked a clicked item already: the one last applied tells whether it was.
    const auto current = std::find_if(LanguageItems.begin(), LanguageItems.end(),
                                      [](QAction* a) { return a->property("applied").toBool(); });
    // Only a click on the language already applied counts as unchanged. It returns below without
    // reading the file again.
    const bool wasChecked = current != LanguageItems.end() && *current == item;
    if (wasChecked) {
        QSignalBlocker b(item);
        item->setChecked(true);
        return;
    }
    {
        QSignalBlocker b(item);
        item->setChecked(true);
    }
    // Moves the mark before the file is loaded, so a file that turns out missing or unreadable
    // still counts as the applied choice.
    for (QAction* a : LanguageItems)
        a->setProperty("applied", a == item);
    LoadLanguageFile(languageFolder() + "/" + nameOfCaption(item->text()) + "VR.txt");
}

// Applies a language in stages: Qt's own translation, the keyed texts, the lines of the two
// dialogs, then the captions of menus and panels. Each early return leaves the later stages as
// they were. LanguageLines is emptied at the start, so it stays empty when the file cannot be
// used.
void TVireoForm::LoadLanguageFile(const QString& fileName) {
    LanguageLines.clear();
    QString language = QFileInfo(fileName).fileName();
    // Takes the six characters of the ending off, so "GermanVR.txt" gives "German". The name must
    // end that way, or part of the language's name is lost.
    language.chop(6); // "VR.txt"
    applyQtTranslation(language);
    // A missing file is no error and gives no message: only Qt's translation has changed by then.
    if (!QFileInfo(fileName).isFile())
        return;
    const QString shown = QDir::toNativeSeparators(fileName);
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        languageMessage(ownText("LanguageUnreadable",
                                "The language file %1 cannot be read: %2. The texts stay as they "
                                "are.",
                                {shown, f.errorString()}));
        return;
    }
    // The size is tested before reading, so an oversized file never gets into memory.
    if (f.size() > kMaxLanguageFileBytes) {
        languageMessage(ownText("LanguageTooLarge",
                                "The language file %1 is too large (%2 bytes) for a language "
                                "file. The texts stay as they are.",
                                {shown, QString::number(f.size())}));
        return;
    }
    const QByteArray bytes = f.readAll();
    const LanguageText text = readLanguageText(std::string_view(bytes.constData(), bytes.size()));
    LanguageLines = toQStringList(text.lines);
    // Shown as the keyed texts are applied (onUiTexts in the constructor), before the captions
    // of the features that put theirs over it.
    if (const auto caption = sectionEntries(text.lines, objectName().toStdString());
        text.charset && caption && !caption->empty())
        LanguageCaption = toQString(caption->front());
    setUiTexts(keyedTextsOf(text.lines));

    SetDataFormLines = toQStringList(dialogSectionLines(text.lines, "SetDataForm"));
    SetColorFormLines = toQStringList(dialogSectionLines(text.lines, "SetColorForm"));
    // The data form may not exist yet; its lines stay in SetDataFormLines. The colour form is
    // created anew by each N6Click, so its lines go to the class instead of an object.
    if (SetDataForm)
        SetDataForm->setLanguageLines(SetDataFormLines);
    TSetColorForm::setLanguageLines(SetColorFormLines);

    if (!text.charset) {
        const QString line2 = LanguageLines.size() > 1 ? LanguageLines[1] : QString();
        languageMessage(
            LanguageLines.size() > 1
                ? ownText("LanguageNoCharset",
                          "The language file %1: line 2 (\"%2\") has no character set number "
                          "after its first space. The rest of the file was not applied.",
                          {shown, line2.left(80)})
                : ownText("LanguageNoLine2",
                          "The language file %1 has no line 2 with the character set number. "
                          "The rest of the file was not applied.",
                          {shown}));
        return;
    }
    LanguageCharset = *text.charset;

    if (const auto menu = sectionEntries(text.lines, "MainMenu")) {
        // The position decides: entry n of the section becomes the caption of item n here. Entry 6
        // goes to Vp1 and entry 7 to Vp3, before Vp2, unlike the order in the menu itself.
        // Inserting or moving an item here shifts the captions of all that follow.
        QAction* const items[] = {FileMenu->menuAction(),
                                  Open1,
                                  Save1,
                                  SaveBild,
                                  Close1,
                                  ViewMenu->menuAction(),
                                  Vp1,
                                  Vp3,
                                  Vp2,
                                  Pattern1,
                                  Vg1,
                                  ViewColSc,
                                  VRgrid,
                                  VDigit,
                                  ScaleMenu->menuAction(),
                                  Linear1,
                                  Set2,
                                  SliceNorm,
                                  ColorsMenu->menuAction(),
                                  Col1,
                                  SlicesMenu->menuAction(),
                                  Col2,
                                  Col3,
                                  N6,
                                  SetupMenu->menuAction(),
                                  N3DFont,
                                  N2DFont1,
                                  N11->menuAction(),
                                  SetupColorMenu->menuAction(),
                                  HelpMenu->menuAction(),
                                  OnlineMenu ? OnlineMenu->menuAction() : nullptr};
        // Stops at the shorter of the two lists: surplus entries are ignored, and items without an
        // entry keep their caption. The null test below covers a missing Online menu.
        for (std::size_t n = 0; n < menu->size() && n < std::size(items); ++n)
            if (items[n])
                items[n]->setText(toQString((*menu)[n]));
    }

    if (const auto bottom = sectionEntries(text.lines, "BedinPanel")) {
        // Bounded to the seven captions the switch knows; without the bound, further entries would
        // all land in the default case and overwrite the zoom label.
        for (std::size_t n = 0; n < bottom->size() && n < 7; ++n) {
            const QString t = toQString((*bottom)[n]);
            switch (n) {
            case 0:
                CalcBtn->setText(t);
                break;
            case 1:
                FielRG->setTitle(t);
                break;
            case 2:
                SliceRegCB->setText(t);
                break;
            case 3:
                Label3->setText(t);
                break;
            case 4:
                ScaleRG->setTitle(t);
                break;
            case 5:
                // Only the first button of the scale group is translated.
                ScaleRG->button(0)->setText(t);
                break;
            default:
                ZoomLb->setText(t);
                break;
            }
        }
    }

    if (const auto left = sectionEntries(text.lines, "SlicePan")) {
        // Matched by position, as in the menu. The casts below pick the setter, since a group box
        // has a title and a check box has a text.
        QWidget* const targets[] = {GroupBox2, NormalCB, SliceDataCB, GroupBox1, FlatCB};
        for (std::size_t n = 0; n < left->size() && n < std::size(targets); ++n) {
            const QString t = toQString((*left)[n]);
            if (auto* g = qobject_cast<QGroupBox*>(targets[n]))
                g->setTitle(t);
            else if (auto* c = qobject_cast<QCheckBox*>(targets[n]))
                c->setText(t);
        }
    }

    // Room for the new captions, at least the classic sizes.
    FielRG->resize(FielRG->sizeHint().expandedTo(QSize(46, 48)));
    // expandedTo takes the larger value in each direction: a hint of 120 by 40 gives 120 by 48.
    ScaleRG->resize(ScaleRG->sizeHint().expandedTo(QSize(104, 48)));
    ZoomLb->adjustSize();
    Label3->adjustSize();
    CalcBtn->resize(CalcBtn->sizeHint().expandedTo(QSize(80, 24)));
    SliceRegCB->resize(SliceRegCB->sizeHint().expandedTo(QSize(60, 18)));
    // Last, because it has to place the controls with the sizes just set.
    layoutClient();
}

// Looks up the translated text and fills "%1" to "%9" from the arguments. With "%1 has %2" and the
// arguments "a%2" and "5" the result is "a%2 has 5", since inserted text is not scanned again.
QString TVireoForm::ownText(const char* key, const char* english, const QStringList& args) {
    // One pass, so that an argument holding "%2" stays as it is.
    const QString t = uiText("Vireo", key, english);
    QString out;
    for (qsizetype i = 0; i < t.size(); ++i) {
        // digitValue is -1 for a character that is no digit, and the same value stands for the end
        // of the text, so a trailing "%" is copied as it is. One digit is read: "%10" is argument
        // 1 followed by "0".
        const qsizetype n = i + 1 < t.size() ? t[i + 1].digitValue() : -1;
        // "%0" and numbers beyond the arguments are no placeholders and stay visible in the text.
        if (t[i] == u'%' && n >= 1 && n <= args.size()) {
            out += args[n - 1];
            // Skips the digit, which was consumed together with the percent sign.
            ++i;
        } else {
            out += t[i];
        }
    }
    return out;
}
