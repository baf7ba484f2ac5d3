// SPDX-License-Identifier: MIT
#pragma once

// Helpers for tests that drive the real form on the virtual display.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/form.h"

namespace gui_support {

// Tells trace the name of each of form's handlers as it starts:
// "FormActivate", "FormResize", "Paint", "FormCloseQuery".
inline void TraceFormEvents(platform::Form& form, const std::function<void(std::string_view)>& trace)
{
    auto wrap = [&trace](std::function<void()>& handler, std::string_view name) {
        handler = [trace, name, inner = handler] {
            trace(name);
            inner();
        };
    };
    wrap(form.OnActivate, "FormActivate");
    wrap(form.OnResize, "FormResize");
    wrap(form.OnPaint, "Paint");
    form.OnCloseQuery = [trace, inner = form.OnCloseQuery](bool& canClose) {
        trace("FormCloseQuery");
        inner(canClose);
    };
}

// What an answered message box looked like.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
    QString escapeButton;
    QRect geometry;
};

// Answers message boxes as they open: each one is recorded and then closed
// with the given action (a button caption to click, or a key to press).
class BoxAnswerer {
public:
    struct Answer {
        QString click;                   // button caption, e.g. "&No"
        int key = 0;                     // or a key sent to the box, e.g. Qt::Key_Escape
        std::function<void()> whileOpen; // runs while the box is up
    };

    BoxAnswerer()
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }

    void Queue(Answer answer) { answers_.push_back(std::move(answer)); }
    const std::vector<SeenBox>& Seen() const { return seen_; }
    bool AllAnswered() const { return answers_.empty(); }

private:
    void Poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || answers_.empty() || busy_) return;
        busy_ = true;
        SeenBox seen;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
        if (box->defaultButton()) seen.defaultButton = box->defaultButton()->text();
        if (box->escapeButton()) seen.escapeButton = box->escapeButton()->text();
        Answer answer = answers_.front();
        answers_.erase(answers_.begin());
        if (answer.whileOpen) answer.whileOpen();
        seen.geometry = box->frameGeometry();
        seen_.push_back(seen);
        if (answer.key) {
            QTest::keyClick(box, static_cast<Qt::Key>(answer.key));
        } else {
            for (QAbstractButton* b : box->buttons())
                if (b->text() == answer.click) b->click();
        }
        busy_ = false;
    }

    QTimer timer_;
    std::vector<Answer> answers_;
    std::vector<SeenBox> seen_;
    bool busy_ = false;
};

// Runs an X client tool (xdotool, xwininfo, ...) on the test display.
inline QString RunTool(const QString& program, const QStringList& args, int timeoutMs = 5000)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

} // namespace gui_support
