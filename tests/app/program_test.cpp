/*
 * Checks that a translation installed from a folder changes a standard print dialog's button, and
 * that a folder with no translation or an unreadable one leaves it in English. The test walks a
 * table of folders; each pass installs from one, builds a fresh dialog and compares its button
 * text.
 */
#include "app/program.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLibraryInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QString>
#include <QTranslator>

#include <memory>
#include <string>
#include <vector>

namespace {

// The text of the print dialog's button that starts the printout.
std::string PrintButtonText()
{
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    QPrintDialog dialog(&printer);
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    // A dialog without a button box or without an Ok button gives an empty string, which equals
    // neither expected text, so the comparison fails instead of a null being followed.
    const QPushButton* print = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
    return print ? print->text().toStdString() : std::string();
}

TEST(FrameworkTranslation, QtsDialogsSpeakRussianAndATranslationThatCannotBeReadChangesNothing)
{
    const std::string empty = MakeTestFolder("no-translation");
    const std::string broken = MakeTestFolder("broken-translation");
    WriteNativeFile(broken + "/qtbase_ru.qm", "not a translation");
    struct RCase {
        const char* what;
        QString folder;
        std::string print;
    };
    const std::vector<RCase> cases = {
        {"missing", QString::fromStdString(empty), "&Print"},
        {"unreadable", QString::fromStdString(broken), "&Print"},
        {"Qt's own", QLibraryInfo::path(QLibraryInfo::TranslationsPath), "&Печать"},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Held for one pass only: a QTranslator takes itself off the application when destroyed,
        // so no case sees the translation of the one before.
        const std::unique_ptr<QTranslator> translator(InstallFrameworkTranslation(c.folder));
        EXPECT_EQ(translator != nullptr, c.print != "&Print");
        EXPECT_EQ(PrintButtonText(), c.print);
    }
    // A translation removed leaves the English it covered.
    EXPECT_EQ(PrintButtonText(), "&Print");
}

} // namespace
