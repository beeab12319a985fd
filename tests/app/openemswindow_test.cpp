// openEMS dumps in the window: `vireo E.h5 H.h5`, the caption and readout, the frequency for the
// exposure, the question for the power of values as dumped, the options dialog, Export VTK.
#include "apptest.h"

#include "exposurefeature.h"
#include "openemsfeature.h"
#include "openemsload.h"

#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The trailing slash is needed because the tests append bare file names to this string.
const std::string kDumps = std::string(VIREO_FIXTURES) + "/openems/";

} // namespace

// One window goes through the whole sequence, so the order counts: the export writes the field
// loaded from the command line, and the options dialog then replaces that field's grid and power.
TEST(OpenEmsWindow, TwoDumpsOnTheCommandLineOpenAsEAndHAndTheCaptionSaysResampled) {
    const auto dir = appTempDir("ems-window");
    // The port files are copied beside the E dump on purpose. The next test leaves them out, and
    // there the window asks for a power.
    for (const char* f : {"E-plane.h5", "port_ut_1", "port_it_1"})
        fs::copy_file(kDumps + f, dir / f);
    fs::copy_file(kDumps + "H-plane.h5", dir / "near-H.h5");
    // The options are shared by the whole process, so the test starts from default values whatever
    // ran before it.
    openEmsOptions() = {};
    auto w = openWindow({QString::fromStdString((dir / "E-plane.h5").string()),
                         QString::fromStdString((dir / "near-H.h5").string())});
    // The files may still be loading when openWindow returns, so nothing is read from the store
    // before this.
    ASSERT_TRUE(waitFor([&] { return fieldStore().anyLoaded; }));
    EXPECT_TRUE(fieldStore().e.loaded && fieldStore().h.loaded);
    EXPECT_TRUE(ResultFileName.isEmpty()) << "the H dump is no calculation's result";
    EXPECT_TRUE(w->windowTitle().endsWith("E-plane.h5  (resampled to 10 mm)"))
        << w->windowTitle().toStdString();
    // An assertion, since the next line dereferences the optional.
    ASSERT_TRUE(w->ShownFieldMHz.has_value());
    EXPECT_DOUBLE_EQ(*w->ShownFieldMHz, 500);
    EXPECT_EQ(fieldStore().power, 100);
    EXPECT_EQ(fieldStore().e.meta.amplitude, AmplitudeConvention::Peak);
    auto* readout = w->findChild<QLabel*>("ReadoutLb");
    ASSERT_NE(readout, nullptr);
    w->refreshReadout();
    EXPECT_TRUE(readout->text().contains("(resampled to 10 mm)")) << readout->text().toStdString();

    // Export VTK: the shown field to a file ParaView opens.
    const fs::path vti = dir / "out.vti";
    ASSERT_TRUE(
        w->feature<OpenEmsFeature>()->exportVtkTo(QString::fromStdString(vti.string()), false));
    // The bound is 444528 bytes, so a file with only a header or a cut-off body fails.
    EXPECT_GT(fs::file_size(vti), 3969u * 8 * 14);

    // A new step in the dialog opens the shown dump again on the new grid.
    w->ExecDialog = [](QDialog& d) {
        // Returning true accepts the dialog with the values typed here; any other dialog gets
        // false and is left alone.
        if (d.objectName() != "DumpOptionsDialog")
            return false;
        // The field takes millimetres while the option holds metres: 50 becomes 0.05.
        d.findChild<QLineEdit*>("StepEd")->setText("50");
        d.findChild<QLineEdit*>("PowerEd")->setText("1");
        return true;
    };
    w->feature<OpenEmsFeature>()->DumpOptions1Click();
    EXPECT_EQ(openEmsOptions().resampleStep, 0.05);
    // The coarser grid shows that the dump was read again, so the power is checked only after it.
    ASSERT_TRUE(waitFor([&] { return fieldStore().e.grid.nx == 14; }));
    EXPECT_EQ(fieldStore().power, 1);
    // Otherwise the 50 mm step and the power of 1 would carry over into later tests in the same
    // process.
    openEmsOptions() = {};
}

TEST(OpenEmsWindow, ValuesAsDumpedAskForThePowerTheyStandFor) {
    const auto dir = appTempDir("ems-noport");
    fs::copy_file(kDumps + "E-plane.h5", dir / "E.h5");
    openEmsOptions() = {};
    auto w = openWindow();
    QString asked;
    w->ExecDialog = [&](QDialog& d) {
        auto* in = qobject_cast<QInputDialog*>(&d);
        if (!in)
            return false;
        asked = in->labelText();
        in->setDoubleValue(40);
        return true;
    };
    // The question comes up inside this call, so the hook must already be set, and its text can be
    // checked right after.
    ASSERT_TRUE(w->OpenDataFile(QString::fromStdString((dir / "E.h5").string())));
    EXPECT_TRUE(asked.contains("as dumped")) << asked.toStdString();
    EXPECT_EQ(fieldStore().power, 40);
    EXPECT_EQ(w->ShownFieldNote, "resampled to 10 mm, values as dumped");
    // No verdict on spectral densities, whatever power they were said to stand for.
    ExposureSetup choice;
    choice.mhz = 500;
    choice.fields = 0;
    // Emptied so that the text checked below can only come from setExposure.
    w->LastMessage.clear();
    EXPECT_FALSE(w->feature<ExposureFeature>()->setExposure(choice));
    EXPECT_TRUE(w->LastMessage.contains("as dumped")) << w->LastMessage.toStdString();
}

TEST(OpenEmsWindow, TwoDumpsDroppedTogetherOpenAsOneField) {
    const auto dir = appTempDir("ems-drop");
    fs::copy_file(kDumps + "E-plane.h5", dir / "a-E.h5");
    fs::copy_file(kDumps + "H-plane.h5", dir / "b_H.h5");
    openEmsOptions() = {};
    auto w = openWindow();
    QMimeData mime;
    // H is listed first although a-E.h5 sorts before b_H.h5, so the last check tells the drop
    // order from the alphabetical one.
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString((dir / "b_H.h5").string())),
                  QUrl::fromLocalFile(QString::fromStdString((dir / "a-E.h5").string()))});
    const QPoint at(w->width() / 2, w->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the event before it returns, so the accepted flag can be read on the next
    // line.
    QCoreApplication::sendEvent(w.get(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.get(), &drop);
    ASSERT_TRUE(drop.isAccepted());
    EXPECT_TRUE(fieldStore().e.loaded && fieldStore().h.loaded);
    EXPECT_TRUE(fieldStore().currentIsH) << "the field of the file named first";
}
