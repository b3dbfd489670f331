/*
 * Registers the viewer's window factories once per process and gives the tests a bus window that
 * keeps what it is sent. Constructing the window puts it on the bus, destroying it takes it off,
 * and in between its two handlers append to public lists.
 */
#include "windows_helpers.h"

#include "app/main_form.h"
#include "app/thesaurus.h"
#include "data/qt_text.h"
#include "viewer/html_frame.h"
#include "viewer/tree_views.h"

void RegisterWindowFactories()
{
    static const bool registered = [] {
        AddComponentFactory(BuildHtmlFrame);
        AddComponentFactory(BuildTreeViews);
        AddComponentFactory(BuildStandardWindow);
        AddComponentFactory(BuildPictureWindows);
        AddComponentFactory(BuildThesaurus);
        return true;
    }();
    (void)registered;
}

TRecordingPeer::TRecordingPeer(const std::string& title)
{
    setWindowTitle(ToQString(title));
    m_handle = RegisterWindow(this, this);
}

TRecordingPeer::~TRecordingPeer() { UnregisterWindow(this); }

void TRecordingPeer::OnCopyData(TWindowHandle, const std::string& bytes)
{
    RInstanceRecord record;
    // Bytes that do not decode are dropped, so a test sees them only as a missing record.
    if (DecodeInstanceRecord(bytes, record)) records.push_back(record);
}

void TRecordingPeer::OnUserMessage(unsigned msg, std::uint64_t wParam, std::uint64_t)
{
    messages.push_back({msg, wParam});
}
