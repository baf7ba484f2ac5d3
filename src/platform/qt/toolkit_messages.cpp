// SPDX-License-Identifier: MIT
#include "platform/qt/toolkit_messages.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <thread>

namespace platform::qt {
namespace {

QtMessageHandler passOn = nullptr;
std::atomic_flag lossTaken;
std::atomic<bool> lossWritten{false};

void Filter(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // "The Wayland connection broke. Did the Wayland compositor die?", or
    // "... experienced a fatal error: ...".
    if (!text.startsWith(QLatin1String("The Wayland connection "))) {
        passOn(type, context, text);
        return;
    }
    if (!lossTaken.test_and_set()) {
        passOn(type, context, text);
        lossWritten = true;
        return;
    }
    // Each thread ends the process after its line: this one must not end it
    // before the first line is out.
    for (int i = 0; i < 100 && !lossWritten; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace

void TellConnectionLossOnce()
{
    if (passOn) return;
    passOn = qInstallMessageHandler(Filter);
}

} // namespace platform::qt
