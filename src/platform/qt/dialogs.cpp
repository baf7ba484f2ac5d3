// SPDX-License-Identifier: MIT
#include "platform/dialogs.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QWidget>
#include <QWindow>

#include "platform/application.h"
#include "platform/form.h"
#include "platform/qt/form_native.h"
#include "platform/qt/screen_surfaces.h"

namespace platform {
namespace {

// Message boxes belong to their form (the window manager treats them as its
// dialogs) but centre on its screen, not on it.
class CentredMessageBox final : public QMessageBox {
public:
    CentredMessageBox(const Form& owner, Icon icon, const QString& title, const QString& text)
        : QMessageBox(icon, title, text, QMessageBox::NoButton, &qt::WindowOf(owner))
    {}

protected:
    bool event(QEvent* event) override
    {
        // Framed and active by now: come above a full-screen picture.
        if (event->type() == QEvent::WindowActivate) qt::StackScreenSurfacesBelow(windowHandle());
        return QMessageBox::event(event);
    }

    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        QScreen* screen = nullptr;
        QMargins frameMargins;
        if (QWidget* formWidget = parentWidget()) {
            screen = formWidget->screen();
            // The box is not framed yet; the window manager frames it as it
            // framed the form.
            if (QWindow* handle = formWidget->windowHandle()) frameMargins = handle->frameMargins();
        }
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (!screen) return;
        QWindow* own = windowHandle();
        if (own && !own->frameMargins().isNull()) frameMargins = own->frameMargins();
        QRect frame = geometry().marginsAdded(frameMargins);
        frame.moveCenter(screen->geometry().center());
        // Placing the client rectangle is exact whether or not the window
        // manager has framed the box yet.
        setGeometry(frame.marginsRemoved(frameMargins));
    }
};

// Wide enough that the window manager can show the whole caption.
void FitCaption(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    const int captionWidth = box.fontMetrics().horizontalAdvance(box.windowTitle()) + 120;
    grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(), 0,
                  1, grid->columnCount());
}

QString CaptionFor(MsgDlgType type)
{
    switch (type) {
    case MsgDlgType::Warning: return QStringLiteral("Warning");
    case MsgDlgType::Error: return QStringLiteral("Error");
    case MsgDlgType::Information: return QStringLiteral("Information");
    case MsgDlgType::Confirmation: return QStringLiteral("Confirm");
    }
    return {};
}

QMessageBox::Icon IconFor(MsgDlgType type)
{
    switch (type) {
    case MsgDlgType::Warning: return QMessageBox::Warning;
    case MsgDlgType::Error: return QMessageBox::Critical;
    case MsgDlgType::Information: return QMessageBox::Information;
    case MsgDlgType::Confirmation: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// A closed box gives the activation back to its form: a busy window manager
// may otherwise leave no window with the focus, and typed keys would go
// nowhere.
void ReturnToOwner(const Form& owner)
{
    QWidget& form = qt::WindowOf(owner);
    if (form.isVisible() && !form.isMinimized()) form.activateWindow();
}

void ShowPlainBox(const Form& owner, const std::string& text, QMessageBox::Icon icon)
{
    CentredMessageBox box(owner, icon, QString::fromStdString(ApplicationTitle()), QString::fromStdString(text));
    box.setTextFormat(Qt::PlainText);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.setWindowModality(Qt::ApplicationModal);
    FitCaption(box);
    box.exec();
    ReturnToOwner(owner);
}

} // namespace

ModalResult MessageDlg(const Form& owner, const std::string& text, MsgDlgType type, unsigned buttons, int)
{
    CentredMessageBox box(owner, IconFor(type), CaptionFor(type), QString::fromStdString(text));
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;
    QPushButton* ok = nullptr;
    if (buttons & mbYes) yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    if (buttons & mbNo) no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    if (buttons & mbOK) ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    QPushButton* defaultButton = yes ? yes : ok ? ok : no;
    QPushButton* cancelButton = no ? no : ok ? ok : yes;
    if (defaultButton) box.setDefaultButton(defaultButton);
    if (cancelButton) box.setEscapeButton(cancelButton);
    FitCaption(box);
    box.exec();
    ReturnToOwner(owner);
    QAbstractButton* clicked = box.clickedButton();
    if (clicked && clicked == yes) return ModalResult::Yes;
    if (clicked && clicked == no) return ModalResult::No;
    if (clicked && clicked == ok) return ModalResult::OK;
    return ModalResult::None;
}

void ShowMessage(const Form& owner, const std::string& text) { ShowPlainBox(owner, text, QMessageBox::NoIcon); }

void ShowErrorBox(const Form& owner, const std::string& text) { ShowPlainBox(owner, text, QMessageBox::Critical); }

} // namespace platform
