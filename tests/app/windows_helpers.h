#pragma once

// What the tests of the other windows share: the factories of the viewer's own program, a window
// of the bus that records what it is sent, and starters that record (or really start) the
// program's own processes.

#include "platform/instance_bus.h"
#include "platform/instance_record.h"

#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

// Registers, once per process, the factories the program registers for these windows.
void RegisterWindowFactories();

// A window of the bus in this process: a title, and what it is sent.
class TRecordingPeer : public QWidget, public TBusReceiver {
public:
    explicit TRecordingPeer(const std::string& title = {});
    ~TRecordingPeer() override;
    TWindowHandle Handle() const { return m_handle; }
    struct RMessage {
        unsigned msg;
        std::uint64_t wParam;
    };
    std::vector<RMessage> messages;
    std::vector<RInstanceRecord> records;
    void OnCopyData(TWindowHandle sender, const std::string& bytes) override;
    void OnUserMessage(unsigned msg, std::uint64_t wParam, std::uint64_t lParam) override;

private:
    TWindowHandle m_handle = 0;
};
