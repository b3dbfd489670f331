#include "app/thesaurus.h"

#include "app/instance_messages.h"
#include "app/main_form.h"
#include "app/standard_window.h"
#include "data/bundle_reader.h"
#include "data/cfs.h"
#include "data/memory_stream.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "data/text.h"
#include "platform/single_instance.h"
#include "search/thesaurus_find.h"
#include "settings/small_controls.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>

#include <exception>

std::string ThesaurusTitle() { return "Тезаурус"_w; }

void TThesaurusOpener::OpenThesaurus(const std::string& given)
{
    std::string page = given;
    if (page.empty()) {
        TMakeTesaurusFind find;
        find.SetIndexPath(ExeDir);
        QWidget* parent = m_window.WindowWidget();
        find.SetWarning([parent](const std::string& text) { QMessageBox::warning(parent, QString(), ToQString(text)); });
        std::string target;
        if (!find.FindTarget(target)) return;
        page = ExeDir + target;
    }
    const TWindowHandle own = WindowHandleOf(m_window.WindowWidget());
    TWindowHandle running = 0;
    if (FindWindowByTitle(ThesaurusTitle(), running)) {
        RestoreWindow(running);
        SendCopyDataTo({}, ThesaurusTitle(), PageRecord(kRecordOpenPage, page), own);
        return;
    }
    if (!PackFileExists(page.substr(0, page.find('#')))) return;
    // The page travels as one argument, whatever it holds: no shell reads it.
    StartOwnProgram({page, "/t"});
}

void BuildThesaurus(IMainWindow& window, TComponents& components)
{
    if (!window.IsAuxMode()) components.Thesaurus = std::make_unique<TThesaurusOpener>(window);
}

bool TMainForm::BuildThesaurusWindow(const std::vector<std::string>& arguments)
{
    MarkThesaurusWindow();
    AuxMode = true;
    const RAuxArguments parsed = ParseAuxArguments(arguments);

    Desc = TScreenDescription{};
    CurScreen = 0;
    ReadBin = std::make_unique<TReadBin>();
    try {
        ReadBin->Open(ExeDir + "Mev.dhl");
    } catch (const std::exception&) {
        // Without its bundle the window has no description: it ends below, quietly.
    }
    std::string block;
    const int size = ReadBin->ReadToBuffer("Tesaurus.cfs", block);
    TDynamicStringArray lines;
    if (size > 0) DecodeCfs(block, size, lines, true);
    ReadHeader(lines, Desc);
    ReadElements(lines, Desc);
    // A description without a screen builds no window; the instance simply ends.
    if (ScreenCount() == 0) {
        ReadBin.reset();
        return StopStart(0, {});
    }
    for (RHTML& area : Desc.HtmlList) area.fn = ExpandPath(parsed.page);
    // The music player's one area, empty.
    Desc.ClipList.push_back(RClip{});

    AppTitle = ThesaurusTitle();
    QApplication::setApplicationName(ToQString(AppTitle));
    setWindowTitle(ToQString(AppTitle));
    m_instance = std::make_unique<TSingleInstance>(AppTitle);
    if (m_instance->AlreadyExists()) {
        ReadBin.reset();
        return StopStart(0, {});
    }
    if (!Desc.IconName.empty()) {
        TMemoryStream icon;
        QPixmap pixmap;
        if (ReadBin->ReadToStream(Desc.IconName, icon) &&
            pixmap.loadFromData(reinterpret_cast<const uchar*>(icon.Memory()), static_cast<uint>(icon.Size())))
            QApplication::setWindowIcon(QIcon(pixmap));
    }
    setAcceptDrops(true);
    Background = ReadPicture(Desc.ScreenPic(0));
    BuildScreen(0);
    if (Background.isNull()) {
        const QSize extent = FirstScreenExtent();
        if (extent.isEmpty()) {
            ReadBin.reset();
            return StopStart(0, {});
        }
        Background = QImage(extent, QImage::Format_RGB32);
        Background.fill(Qt::white);
    }
    setFixedSize(Background.size());
    DrawUpPicturesIntoBackground();

    MakeSmallControls();
    BuildComponents(*this, Components);
    DropMainViewerComponents(Components);
    ReadBin.reset();
    RegisterWindow(this, this);
    ComposeFace();
    show();
    if (Components.TextSearch) Components.TextSearch->HideFindFields(false);
    return true;
}
