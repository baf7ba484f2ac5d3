// SPDX-License-Identifier: MIT
#include "platform/qt/form_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFont>
#include <QKeyEvent>
#include <QMenuBar>
#include <QResizeEvent>
#include <QToolTip>
#include <QWindow>

#include "platform/application.h"
#include "platform/qt/cursor_registry.h"
#include "platform/qt/form_native.h"
#include "platform/qt/gl_surface_window.h"
#include "platform/qt/menu.h"
#include "platform/qt/screen_surfaces.h"
#include "platform/qt/status_bar.h"
#include "platform/x11.h"

namespace platform::qt {
namespace {

const QEvent::Type PaintRequest = static_cast<QEvent::Type>(QEvent::registerEventType());

constexpr int kStatusBarHeight = 24;
constexpr int kHintDelayMs = 700;
// How long the window manager may take to tell the frame, and to activate
// the window, before the form goes on without it.
constexpr int kActivationDeadlineMs = 1500;
// How long a window state change may take to come back as a resize.
constexpr int kStateChangeDeadlineMs = 1000;

// Keeps the GL surface filling the client area and the status bar on its
// bottom strip, so the picture's lower-left corner is the client's.
class ClientArea final : public QWidget {
public:
    ClientArea(QWidget* parent, std::function<void()> laidOut) : QWidget(parent), laidOut_(std::move(laidOut)) {}

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        laidOut_();
    }

private:
    std::function<void()> laidOut_;
};

// Runs a function once a window is exposed, from the event loop.
class WhenExposed final : public QObject {
public:
    WhenExposed(QWindow* window, std::function<void()> run) : QObject(window), run_(std::move(run))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    run_();
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> run_;
};

QRect Scaled(const QRect& r, qreal factor)
{
    return {qRound(r.x() * factor), qRound(r.y() * factor), qRound(r.width() * factor), qRound(r.height() * factor)};
}

} // namespace

int FormWindow::frameDeadlineMs = 2000;

const QEvent::Type FormWindow::RepaintRequest = static_cast<QEvent::Type>(QEvent::registerEventType());

FormWindow::FormWindow(Form& form) : form_(form)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    client_ = new ClientArea(this, [this] { LayOutClient(); });
    client_->setAutoFillBackground(false);
    setCentralWidget(client_);

    // The surface never keeps the focus: the form is the one that takes
    // typed characters, and the menu bar hands the focus back to it.
    surface_ = new GlSurfaceWindow();
    surface_->setFlag(Qt::WindowDoesNotAcceptFocus);
    container_ = QWidget::createWindowContainer(surface_, client_);
    container_->setFocusPolicy(Qt::NoFocus);
    surface_->onFocusIn = [this] {
        activateWindow();
        setFocus(Qt::OtherFocusReason);
    };
    surface_->onExposed = [this] { Invalidate(); };
    surface_->onKeyPress = [this](QKeyEvent* e) { HandleKey(e); };
    surface_->onHover = [this](const QPoint& pos) {
        if (hint_.isEmpty() || QToolTip::isVisible()) return;
        hintPos_ = pos;
        hintTimer_.start(kHintDelayMs);
    };
    surface_->onLeave = [this] {
        hintTimer_.stop();
        QToolTip::hideText();
    };
    hintTimer_.setSingleShot(true);
    connect(&hintTimer_, &QTimer::timeout, this, [this] { QToolTip::showText(hintPos_, hint_, container_); });

    frameDeadline_.setSingleShot(true);
    connect(&frameDeadline_, &QTimer::timeout, this, [this] { ApplyFrame(); });
    activationDeadline_.setSingleShot(true);
    connect(&activationDeadline_, &QTimer::timeout, this, [this] { Raise(order_.ActivationOverdue()); });
}

FormWindow::~FormWindow()
{
    if (statusBar_ && statusBar_->isWindow()) delete statusBar_;
    if (!testAttribute(Qt::WA_WState_Created)) return;
    x11::StopWatchingFrameExtents(static_cast<x11::WindowId>(winId()));
    x11::StopWatchingWindowSize(static_cast<x11::WindowId>(winId()));
}

void FormWindow::LayOutClient()
{
    const QRect r = client_->rect();
    container_->setGeometry(r);
    if (statusBar_ && statusBar_->isWindow()) {
        // In the form's window's coordinates, above the scene's surface.
        statusBar_->setGeometry(
            QRect(client_->mapTo(this, QPoint(0, r.height() - kStatusBarHeight)), QSize(r.width(), kStatusBarHeight)));
    } else if (statusBar_) {
        statusBar_->setGeometry(0, r.height() - kStatusBarHeight, r.width(), kStatusBarHeight);
        statusBar_->raise();
    }
}

// Carries out what the form's event order decided, in order. Handlers may
// run nested event loops (a message box), inside which more events come.
void FormWindow::Raise(const FormEvents& events)
{
    for (const FormEvent event : events) {
        switch (event) {
        case FormEvent::Activate:
            if (form_.OnActivate) form_.OnActivate();
            Raise(order_.ActivateHandled());
            break;
        case FormEvent::Resize:
            if (form_.OnResize) form_.OnResize();
            if (stateWait_ && order_.StateChangeAnswered()) stateWait_->quit();
            break;
        case FormEvent::Paint:
            if (form_.OnPaint) form_.OnPaint();
            break;
        case FormEvent::CloseQuery: {
            bool canClose = true;
            if (form_.OnCloseQuery) form_.OnCloseQuery(canClose);
            Raise(order_.CloseQueryAnswered(canClose));
            TellCloseAnswer(canClose);
            break;
        }
        case FormEvent::Quit: Terminate(); break;
        case FormEvent::PostPaint:
            // Ahead of the low-priority posted events (the status bar's repaint
            // among them), so the frame follows the tick at a steady time. Not
            // ahead of normal ones: Qt's own, such as the focus going back to
            // the form after a dialog, must not be overtaken.
            QCoreApplication::postEvent(this, new QEvent(PaintRequest), Qt::NormalEventPriority);
            break;
        case FormEvent::PostClose:
            QMetaObject::invokeMethod(
                this, [this] { RequestClose(); }, Qt::QueuedConnection);
            break;
        }
    }
}

void FormWindow::SetOuterBounds(const QRect& outer)
{
    wantedOuter_ = outer;
    frameApplied_ = false;
    // Until the window manager tells the frame's size, the outer size is
    // taken for the client size.
    move(outer.topLeft());
    resize(outer.size());
}

void FormWindow::SetClientDescription(const QString& name, const QString& description)
{
    for (QWidget* widget : {client_, container_}) {
        widget->setAccessibleName(name);
        widget->setAccessibleDescription(description);
    }
}

void FormWindow::SetBlackBackground()
{
    // The client area under the GL surface; the status bar keeps the
    // desktop's colours.
    for (QWidget* widget : {client_, container_}) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, Qt::black);
        widget->setPalette(palette);
        widget->setAutoFillBackground(true);
    }
}

void FormWindow::SetClientFont(const QFont& font) { client_->setFont(font); }

StatusBar& FormWindow::CreateStatusBar()
{
    if (!statusBar_) {
        statusBar_ = new StatusBarWidget(client_);
        LayOutClient();
    }
    return *statusBar_;
}

MainMenu& FormWindow::CreateMainMenu()
{
    if (!menu_) menu_ = std::make_unique<MenuBar>(menuBar());
    return *menu_;
}

void FormWindow::SetClientCursor(int index)
{
    // The client widget too, for when there is no GL surface; the status
    // bar keeps its own arrow.
    ShowRegisteredCursor(index, surface_, container_);
    ShowRegisteredCursor(index, nullptr, client_);
}

// The window is shown at its outer size once the window manager has told
// the frame it puts around it (_NET_FRAME_EXTENTS). One that supports it is
// asked before the window is mapped, and the window is mapped inside that
// frame; others tell it as they frame the window, and the size is corrected
// then. Either way the first size notification waits for it, up to a
// deadline, and nothing sleeps.
void FormWindow::ShowForm()
{
    if (!frameApplied_ && wantedOuter_.isValid() && !frameDeadline_.isActive()) {
        // Without a window manager that tells frames, none will be told.
        if (!x11::FrameExtentsExpected()) {
            ApplyFrame();
            return;
        }
        const auto id = static_cast<x11::WindowId>(winId());
        const bool asked = x11::WatchFrameExtents(id, [this] { ApplyFrame(); });
        frameDeadline_.start(frameDeadlineMs);
        if (asked) return; // ApplyFrame shows it
    } else if (!wantedOuter_.isValid()) {
        frameApplied_ = true;
    }
    ShowFramed();
}

void FormWindow::ShowFramed()
{
    show();
    // Qt draws the frame itself on a compositor that leaves it to the
    // client; known once shown.
    if (OnWayland() && wantedOuter_.isValid()) resize(wantedOuter_.size().shrunkBy(windowHandle()->frameMargins()));
    // The GL surface is created natively on showing; keep the bar above it.
    if (statusBar_ && statusBar_->isWindow()) {
        // Shown after the scene's surface, so its own comes above it.
        statusBar_->winId();
        statusBar_->windowHandle()->setParent(windowHandle());
        LayOutClient();
        // Once the form's surface is: a compositor that configures it only
        // after the bar is mapped (weston) would otherwise never expose the
        // bar, which then never paints. The form's next commit maps the bar's
        // surface, so the form is repainted too.
        if (windowHandle()->isExposed()) {
            statusBar_->show();
        } else {
            new WhenExposed(windowHandle(), [this] {
                statusBar_->show();
                update();
            });
        }
    } else if (statusBar_) {
        statusBar_->raise();
    }
    // Without GL nothing would ever paint the surface: show the black
    // client area, with the hint, instead.
    if (!GlSurfaceWindow::OpenGLAvailable()) {
        container_->hide();
        client_->setToolTip(hint_);
    }
    raise();
    activateWindow();
    if (frameApplied_) Raise(order_.FrameKnown());
    if (!activationDeadline_.isActive()) activationDeadline_.start(kActivationDeadlineMs);
}

void FormWindow::ApplyFrame()
{
    if (frameApplied_) return;
    frameDeadline_.stop();
    const auto id = static_cast<x11::WindowId>(winId());
    x11::StopWatchingFrameExtents(id);
    frameApplied_ = true;
    if (devicePixelRatioF() != 1.0) WatchDeviceSize();
    const std::optional<QRect> deviceClient = PlaceInFrame(x11::FrameExtentsOf(id));
    if (isVisible()) {
        if (deviceClient) SetDeviceClient(*deviceClient);
        // After Qt too has seen the frame, so the size notification reads the
        // outer size with it.
        QMetaObject::invokeMethod(
            this, [this] { Raise(order_.FrameKnown()); }, Qt::QueuedConnection);
    } else {
        ShowFramed();
        if (deviceClient) SetDeviceClient(*deviceClient);
    }
}

// Places the client rectangle so that the frame around it covers the outer
// rectangle asked for. Returns the client rectangle in the screen's pixels
// where Qt's own pixels cannot express it.
std::optional<QRect> FormWindow::PlaceInFrame(const std::optional<x11::FrameExtents>& extents)
{
    const qreal ratio = devicePixelRatioF();
    if (!extents || ratio == 1.0) {
        QMargins margins;
        if (extents)
            margins = QMargins(extents->left, extents->top, extents->right, extents->bottom);
        else if (windowHandle())
            margins = windowHandle()->frameMargins();
        setGeometry(wantedOuter_.marginsRemoved(margins));
        return std::nullopt;
    }
    // The frame is measured in the screen's pixels, the rectangle asked for
    // in Qt's.
    const QRect client = Scaled(wantedOuter_, ratio)
                             .marginsRemoved(QMargins(extents->left, extents->top, extents->right, extents->bottom));
    const QRect logical = Scaled(client, 1.0 / ratio);
    setGeometry(logical);
    if (Scaled(logical, ratio) == client) return std::nullopt;
    return client;
}

void FormWindow::SetDeviceClient(const QRect& client)
{
    x11::SetClientGeometry(static_cast<x11::WindowId>(winId()),
                           {client.x(), client.y(), client.width(), client.height()});
}

// Scaled, a size in the screen's pixels can change while the size in Qt's
// stays, and Qt then tells nothing: the form is told once per size.
void FormWindow::WatchDeviceSize()
{
    x11::WatchWindowSize(static_cast<x11::WindowId>(winId()), [this](int width, int height) {
        deviceSize_ = QSize(width, height);
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (deviceSize_ == reportedDeviceSize_ || isMinimized()) return;
                reportedDeviceSize_ = deviceSize_;
                Raise(order_.Resized());
            },
            Qt::QueuedConnection);
    });
}

QSize FormWindow::OuterDeviceSize() const
{
    const qreal ratio = devicePixelRatioF();
    if (ratio != 1.0 && testAttribute(Qt::WA_WState_Created))
        if (const auto outer = x11::OuterRectOf(static_cast<x11::WindowId>(winId())))
            return {outer->width, outer->height};
    return {qRound(frameGeometry().width() * ratio), qRound(frameGeometry().height() * ratio)};
}

void FormWindow::DestroyContents() { menu_.reset(); }

bool FormWindow::RequestClose(std::function<void(bool canClose)> answered)
{
    if (answered) closeAnswerWaits_.push_back(std::move(answered));
    Raise(order_.CloseRequested());
    // An open question, or one held for a state change, answers later.
    if (!order_.CloseAnswerPending()) TellCloseAnswer(order_.CloseConsented());
    return order_.CloseConsented();
}

void FormWindow::TellCloseAnswer(bool canClose)
{
    // Those told may ask again.
    std::vector<std::function<void(bool)>> waits;
    waits.swap(closeAnswerWaits_);
    for (const auto& answered : waits) answered(canClose);
}

void FormWindow::Invalidate() { Raise(order_.Invalidated()); }

void FormWindow::SetState(Qt::WindowState state)
{
    const bool waits = state != Qt::WindowMinimized && isVisible() && order_.ResizesFlow();
    if (waits) Raise(order_.StateChangeBegan());
    setWindowState(state);
    if (waits) WaitForWindowManager();
}

// The window manager answers a state change asynchronously. This waits in a
// nested event loop until its answer has run the size notification (or a
// deadline passes), so the caller goes on with the new size. Timer ticks and
// paints run inside it; user input waits, and a close request is asked once
// the change is done.
void FormWindow::WaitForWindowManager()
{
    QEventLoop loop;
    stateWait_ = &loop;
    QTimer::singleShot(kStateChangeDeadlineMs, &loop, &QEventLoop::quit);
    if (!order_.StateChangeAnswered()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    stateWait_ = nullptr;
    Raise(order_.StateChangeEnded());
}

void FormWindow::HandleKey(QKeyEvent* event)
{
    // Alt with a letter belongs to the menu bar; keys that type nothing
    // (arrows, Shift, Delete) never reach the form.
    if (event->modifiers() & Qt::AltModifier || event->key() == Qt::Key_Delete) {
        event->ignore();
        return;
    }
    event->accept();
    QString text = event->text();
    // Ctrl+Space types a space, as it does elsewhere; X gives it as NUL.
    if (event->key() == Qt::Key_Space && (text.isEmpty() || text == QChar(0))) text = QStringLiteral(" ");
    for (const QChar c : text)
        if (c.unicode() <= 0xFF && form_.OnKeyPress) form_.OnKeyPress(static_cast<char>(c.unicode()));
}

bool FormWindow::event(QEvent* event)
{
    if (event->type() == PaintRequest) {
        Raise(order_.PaintDue(isVisible() && !isMinimized()));
        return true;
    }
    if (event->type() == RepaintRequest) {
        Invalidate();
        return true;
    }
    if (event->type() == QEvent::WindowActivate) {
        const bool result = QMainWindow::event(event);
        // Back from a dialog in full screen: the picture goes above the frame
        // the window manager raised.
        if (!QApplication::activeModalWidget()) ReturnScreenSurfacesAbove(windowHandle());
        Raise(order_.Activated());
        return result;
    }
    if (event->type() == QEvent::WindowDeactivate) StopReturningScreenSurfaces();
    return QMainWindow::event(event);
}

void FormWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (isMinimized()) return;
    reportedDeviceSize_ = deviceSize_;
    Raise(order_.Resized());
}

void FormWindow::closeEvent(QCloseEvent* event)
{
    // The form stays up until the posted quit ends the loop. The question is
    // asked after this returns: until then Qt counts the window as closing,
    // and a second close request would destroy it under the open question.
    event->ignore();
    QMetaObject::invokeMethod(
        this, [this] { RequestClose(); }, Qt::QueuedConnection);
}

void FormWindow::keyPressEvent(QKeyEvent* event) { HandleKey(event); }

void FormWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // A whole-screen surface would otherwise stay frozen over the desktop
    // while the form is minimised.
    if (event->type() == QEvent::WindowStateChange) ShowScreenSurfaces(!isMinimized());
}

} // namespace platform::qt

// The form itself: what it asks of its window.
namespace platform {

Form::Form() : native_(std::make_unique<Native>(*this)) {}

Form::~Form() { DestroyWindow(); }

void Form::DestroyWindow()
{
    if (!native_) return;
    native_->window.DestroyContents();
    native_.reset();
}

Form::Native& Form::GetNative() const { return *native_; }

void Form::SetBounds(int left, int top, int width, int height)
{
    native_->window.SetOuterBounds(QRect(left, top, width, height));
}

void Form::SetCaption(const std::string& caption) { native_->window.setWindowTitle(QString::fromStdString(caption)); }

std::string Form::Caption() const { return native_->window.windowTitle().toStdString(); }

void Form::SetBlackBackground() { native_->window.SetBlackBackground(); }

void Form::SetFont(const std::string& family, int pixelHeight)
{
    QFont font(QString::fromStdString(family));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    native_->window.SetClientFont(font);
}

void Form::SetHint(const std::string& hint) { native_->window.SetHint(QString::fromStdString(hint)); }

void Form::SetClientDescription(const std::string& name, const std::string& description)
{
    native_->window.SetClientDescription(QString::fromStdString(name), QString::fromStdString(description));
}

StatusBar& Form::CreateStatusBar() { return native_->window.CreateStatusBar(); }

MainMenu& Form::CreateMainMenu() { return native_->window.CreateMainMenu(); }

void Form::Show() { native_->window.ShowForm(); }

void Form::Hide() { native_->window.hide(); }

bool Form::Close() { return native_->window.RequestClose(); }

void Form::Close(std::function<void(bool canClose)> answered) { native_->window.RequestClose(std::move(answered)); }

void Form::Invalidate()
{
    if (native_) native_->window.Invalidate();
}

void Form::SetWindowState(WindowState state)
{
    if (state == GetWindowState()) return;
    switch (state) {
    case WindowState::Normal: native_->window.SetState(Qt::WindowNoState); break;
    case WindowState::Minimized: native_->window.SetState(Qt::WindowMinimized); break;
    case WindowState::Maximized: native_->window.SetState(Qt::WindowMaximized); break;
    }
}

WindowState Form::GetWindowState() const
{
    const Qt::WindowStates s = native_->window.windowState();
    if (s & Qt::WindowMinimized) return WindowState::Minimized;
    if (s & Qt::WindowMaximized) return WindowState::Maximized;
    return WindowState::Normal;
}

int Form::OuterWidth() const { return native_->window.OuterDeviceSize().width(); }

int Form::OuterHeight() const { return native_->window.OuterDeviceSize().height(); }

void Form::SetClientCursor(int index) { native_->window.SetClientCursor(index); }

} // namespace platform
