// Main window: the menus and their items.
#include "vireoform.h"

#include "objectname.h"
#include "uitext.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenuBar>
#include <QShortcut>

#include <initializer_list>

// Creates the menus and their actions with the built-in English captions, which LoadLanguageFile
// may replace later. The tags stored here are what the click handlers switch on, so a tag and its
// case have to change together.
void TVireoForm::buildMenus() {
    QMenuBar* mb = menuBar();
    mb->setObjectName("MainMenu");
    // A null parent puts the menu on the menu bar; otherwise it becomes a submenu.
    auto menu = [&](QMenu* parentMenu, const char* name, const QString& title) {
        QMenu* m = parentMenu ? parentMenu->addMenu(title) : mb->addMenu(title);
        m->setObjectName(name);
        return m;
    };
    // Radio items: one of them checked, the first at the start.
    auto radioItems = [this](std::initializer_list<QAction*> items) {
        // A QActionGroup is exclusive by default, so checking one item unchecks the others. The
        // list must not be empty, because its first item is dereferenced below.
        auto* group = new QActionGroup(this);
        for (QAction* a : items) {
            a->setCheckable(true);
            group->addAction(a);
        }
        (*items.begin())->setChecked(true);
    };
    // The tag goes into the action's data; items given no tag carry 0.
    auto item = [&](QMenu* m, const char* name, const QString& text, int tag = 0) {
        QAction* a = m->addAction(text);
        a->setObjectName(name);
        a->setData(tag);
        return a;
    };

    FileMenu = menu(nullptr, "File1", "&File");
    FileOpen1 = named(new QAction("&Open...", this), "FileOpen1");
    FileOpen1->setShortcut(QKeySequence("Ctrl+O"));
    FileOpen1->setStatusTip("Opens an existing file");
    FileOpen1->setToolTip("Open");
    connect(FileOpen1, &QAction::triggered, this, &TVireoForm::FileOpen1Execute);
    // The menu item is bound to the action: same caption and short cut, triggers it.
    Open1 = item(FileMenu, "Open1", FileOpen1->text());
    Open1->setShortcut(FileOpen1->shortcut());
    Open1->setStatusTip(FileOpen1->statusTip());
    // Open1 only passes the trigger on, so the menu item and the action both end in
    // FileOpen1Execute.
    connect(Open1, &QAction::triggered, FileOpen1, &QAction::trigger);
    Save1 = item(FileMenu, "Save1", "&Save");
    Save1->setShortcut(QKeySequence("Ctrl+S"));
    Save1->setVisible(false);
    // A hidden action is disabled in Qt and takes no short cut: the window carries Ctrl+S.
    connect(new QShortcut(Save1->shortcut(), this), &QShortcut::activated, Save1,
            &QAction::trigger);
    SaveBild = item(FileMenu, "SaveBild", "Save image...");
    FileMenu->addSeparator();
    Close1 = item(FileMenu, "Close1", "E&xit");
    Close1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(Close1, &QAction::triggered, this, &TVireoForm::Close1Click);

    ViewMenu = menu(nullptr, "View1", "&View");
    Vp1 = item(ViewMenu, "Vp1", "3D Pattern", 1);
    Vp2 = item(ViewMenu, "Vp2", "2D Pattern", 2);
    // The tag follows the view and not the wording: 3 stands for the 3D grid, though it is the
    // third item in the menu and the second in the language file.
    Vp3 = item(ViewMenu, "Vp3", "3D Grid", 3);
    radioItems({Vp1, Vp2, Vp3});
    ViewMenu->addSeparator();
    Pattern1 = item(ViewMenu, "Pattern1", "Pattern");
    Vg1 = item(ViewMenu, "Vg1", "Cordinate");
    ViewColSc = item(ViewMenu, "ViewColSc", "Scale of colors");
    VRgrid = item(ViewMenu, "VRgrid", "Reference grid");
    VDigit = item(ViewMenu, "VDigit", "Digits on the grid");
    for (QAction* a : {Pattern1, Vg1, ViewColSc, VRgrid, VDigit}) {
        // These are independent switches, not a group, and all of them start switched on.
        a->setCheckable(true);
        a->setChecked(true);
    }

    ScaleMenu = menu(nullptr, "Scale1", "&Scale");
    Linear1 = item(ScaleMenu, "Linear1", "Linear", 1);
    dB1 = item(ScaleMenu, "dB1", "dB", 2);
    dBuV1 = item(ScaleMenu, "dBuV1", "dBuV", 3);
    radioItems({Linear1, dB1, dBuV1});
    // Hidden but still a member of the radio group, so checking it from code unchecks the other
    // two scales.
    dBuV1->setVisible(false);
    ScaleMenu->addSeparator();
    Set2 = item(ScaleMenu, "Set2", "Nomalized/Auto", 0);
    Set2->setCheckable(true);
    SliceNorm = item(ScaleMenu, "SliceNorm", "Selected slice", 0);
    SliceNorm->setCheckable(true);

    SetIt = menu(nullptr, "SetIt", "&Calculate");
    // Hides the whole menu; its item is still created and connected.
    SetIt->menuAction()->setVisible(false);
    Set1 = item(SetIt, "Set1", "Set and Calculate");
    // A new calculation replaces the shown field: an unsaved result is asked about first.
    connect(Set1, &QAction::triggered, this, [this] {
        // The features are asked in their building order. The first refusal ends the loop and the
        // calculation does not start, so later features are not asked.
        for (const auto& f : m_features)
            if (!f->mayReplaceField())
                return;
        Set1Click();
    });

    ColorsMenu = menu(nullptr, "Colors1", "C&olors");
    Col1 = item(ColorsMenu, "Col1", "Background", 1);
    Col2 = item(ColorsMenu, "Col2", "3D-Coordinate", 2);
    Col3 = item(ColorsMenu, "Col3", "Reference grid", 3);
    SlicesMenu = menu(ColorsMenu, "Slices1", "Slices");
    // The tags 10 and 11 keep clear of 1 to 3 above, because Col1Click has cases for both groups
    // in one switch.
    SCol1 = item(SlicesMenu, "SCol1", "X", 10);
    SCol2 = item(SlicesMenu, "SCol2", "Y", 11);
    N6 = item(ColorsMenu, "N6", "Scale");

    SetupMenu = menu(nullptr, "Setup1", "S&etup");
    N3DFont = item(SetupMenu, "N3DFont", "3D Font");
    SetupColorMenu = menu(SetupMenu, "Color1", "Color");
    // X1Click maps the tags 1, 2 and 3 to XFColor, YFColor and ZFColor.
    X1 = item(SetupColorMenu, "X1", "X", 1);
    Y1 = item(SetupColorMenu, "Y1", "Y", 2);
    Z1 = item(SetupColorMenu, "Z1", "Z", 3);
    N2DFont1 = item(SetupMenu, "N2DFont1", "2D Font");
    // Left empty here; BuildLanguageMenu adds the language items.
    N11 = menu(SetupMenu, "N11", "Language");

    HelpMenu = menu(nullptr, "Help1", "&Help");
    // Must come after the File and Help menus: it connects SaveBild and adds the Online submenu to
    // HelpMenu.
    buildImageAndHelp();
    // Last, when all the actions made above exist.
    connectViewHandlers();
}
