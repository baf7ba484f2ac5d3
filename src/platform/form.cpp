#include "platform/form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QResizeEvent>
#include <QToolTip>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/application.h"
#include "platform/cursors.h"
#include "platform/form_window.h"
#include "platform/gl_context.h"
#include "platform/gl_surface.h"
#include "platform/menu.h"
#include "platform/status_bar.h"

namespace platform {
namespace {

Form* mainForm = nullptr;

const QEvent::Type PaintRequest = static_cast<QEvent::Type>(QEvent::registerEventType());

constexpr int kStatusBarHeight = 24;
constexpr int kHintDelayMs = 700;

// The client area: the GL surface fills it and the status bar lies on top
// of its bottom strip, so the picture's lower-left corner is the client's.
class ClientArea final : public QWidget {
public:
    explicit ClientArea(FormWindow* owner) : QWidget(owner), owner_(owner) {}

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        const QRect r = rect();
        if (owner_->container) owner_->container->setGeometry(r);
        if (owner_->statusBar) {
            owner_->statusBar->setGeometry(0, r.height() - kStatusBarHeight, r.width(), kStatusBarHeight);
            owner_->statusBar->raise();
        }
    }

private:
    FormWindow* owner_;
};

// Asks an EWMH window manager what frame it will put around the (not yet
// mapped) window, so the window can be shown at its outer size at once.
QMargins RequestFrameExtents(QWidget* window)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return {};
    const auto atom = [connection](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    };
    const xcb_atom_t request = atom("_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
    const xcb_atom_t supported = atom("_NET_SUPPORTED");
    if (request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE || supported == XCB_ATOM_NONE) return {};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Only a window manager that says it answers the request is asked.
    bool answers = false;
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr)) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
        answers = std::find(atoms, atoms + count, request) != atoms + count;
        std::free(reply);
    }
    if (!answers) return {};
    const auto id = static_cast<xcb_window_t>(window->winId());
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    // The window manager answers by setting the property; give it a moment
    // (a busy machine can take a while).
    for (int attempt = 0; attempt < 125; ++attempt) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, id, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
        QMargins margins;
        bool found = false;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
            const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            margins = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3])); // left, right, top, bottom
            found = true;
        }
        std::free(reply);
        if (found) return margins;
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
    return {};
}

} // namespace

struct Form::Impl {
    FormWindow* window = nullptr;
    std::unique_ptr<StatusBar> statusBar;
    std::unique_ptr<MainMenu> menu;
    QEventLoop* stateWait = nullptr;
};

FormWindow::FormWindow(Form* owner) : form(owner)
{
    setFocusPolicy(Qt::StrongFocus);
    client = new ClientArea(this);
    client->setAutoFillBackground(false);
    setCentralWidget(client);

    // The surface never keeps the focus: the form is the one that takes
    // typed characters, and the menu bar hands the focus back to it.
    surface = new GlSurfaceWindow();
    surface->setFlag(Qt::WindowDoesNotAcceptFocus);
    container = QWidget::createWindowContainer(surface, client);
    container->setFocusPolicy(Qt::NoFocus);
    surface->onFocusIn = [this] {
        activateWindow();
        setFocus(Qt::OtherFocusReason);
    };

    surface->onExposed = [this] { form->Invalidate(); };
    surface->onKeyPress = [this](QKeyEvent* e) { HandleKey(e); };
    surface->onHover = [this](const QPoint& pos) {
        if (hint.isEmpty()) return;
        if (QToolTip::isVisible()) return;
        hintPos = pos;
        hintTimer.start(kHintDelayMs);
    };
    surface->onLeave = [this] {
        hintTimer.stop();
        QToolTip::hideText();
    };
    hintTimer.setSingleShot(true);
    QObject::connect(&hintTimer, &QTimer::timeout, this, [this] {
        QToolTip::showText(hintPos, hint, container);
    });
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
    const QString text = event->text();
    for (const QChar c : text)
        if (c.unicode() <= 0xFF) form->KeyPress(static_cast<char>(c.unicode()));
}

void FormWindow::DeliverResize()
{
    ++resizeCount;
    form->Resize();
    if (form->d->stateWait) form->d->stateWait->quit();
}

void FormWindow::MaybeStartResizes()
{
    if (resizeReady || !outerApplied || !(activatedOnce || activationOverdue)) return;
    resizeReady = true;
    DeliverResize();
    if (std::exchange(paintDeferred, false)) form->Invalidate();
}

void FormWindow::ScheduleResizeNotification()
{
    // Before the first activation the window's size is still settling; the
    // first notification comes from MaybeStartResizes.
    if (resizeReady) DeliverResize();
}

bool FormWindow::event(QEvent* event)
{
    if (event->type() == PaintRequest) {
        paintPending = false;
        // Painting starts with the first activation.
        if (!activatedOnce && !resizeReady) paintDeferred = true;
        else if (isVisible() && !isMinimized()) form->Paint();
        return true;
    }
    if (event->type() == QEvent::WindowActivate && !activatedOnce) {
        activatedOnce = true;
        if (std::exchange(paintDeferred, false)) form->Invalidate();
        const bool result = QMainWindow::event(event);
        form->Activate();
        // The first showing's size notification follows the activation.
        MaybeStartResizes();
        return result;
    }
    return QMainWindow::event(event);
}

void FormWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (!isMinimized()) ScheduleResizeNotification();
}

void FormWindow::closeEvent(QCloseEvent* event)
{
    // The form stays up until the posted quit ends the loop.
    event->ignore();
    if (inCloseQuery) return;
    // Not in the middle of a window state change: ask once it is done.
    if (form->d->stateWait) {
        closeAfterStateChange = true;
        return;
    }
    if (form->QueryClose()) Terminate();
}

void FormWindow::keyPressEvent(QKeyEvent* event) { HandleKey(event); }

void FormWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // A whole-screen surface would otherwise stay frozen over the desktop
    // while the form is minimised.
    if (event->type() == QEvent::WindowStateChange) ShowScreenSurfaces(!isMinimized());
}

Form::Form() : d(std::make_unique<Impl>())
{
    if (!mainForm) mainForm = this;
    d->window = new FormWindow(this);
    d->window->setAttribute(Qt::WA_DeleteOnClose, false);
}

Form::~Form()
{
    if (mainForm == this) mainForm = nullptr;
    DestroyWindow();
}

void Form::DestroyWindow()
{
    d->statusBar.reset();
    d->menu.reset();
    delete std::exchange(d->window, nullptr);
}

Form* Form::MainForm() { return mainForm; }

void Form::SetBounds(int left, int top, int width, int height)
{
    FormWindow* w = d->window;
    w->wantedOuter = QRect(left, top, width, height);
    w->outerApplied = false;
    // Until the window manager tells the frame's size, the outer size is
    // taken for the client size; Show() corrects it.
    w->move(left, top);
    w->resize(width, height);
}

void Form::SetCaption(const std::string& caption)
{
    d->window->setWindowTitle(QString::fromStdString(caption));
}

std::string Form::Caption() const { return d->window->windowTitle().toStdString(); }

void Form::SetBlackBackground()
{
    // The client area under the GL surface; the status bar keeps the
    // desktop's colours.
    for (QWidget* widget : {d->window->client, d->window->container}) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, Qt::black);
        widget->setPalette(palette);
        widget->setAutoFillBackground(true);
    }
}

void Form::SetFont(const std::string& family, int pixelHeight)
{
    QFont font(QString::fromStdString(family));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    d->window->client->setFont(font);
}

void Form::SetHint(const std::string& hint)
{
    d->window->hint = QString::fromStdString(hint);
}

StatusBar& Form::CreateStatusBar()
{
    if (!d->statusBar) {
        FormWindow* w = d->window;
        auto* bar = new QWidget(w->client);
        auto* layout = new QHBoxLayout(bar);
        layout->setContentsMargins(0, 2, 0, 0);
        layout->setSpacing(2);
        bar->setAutoFillBackground(true);
        QPalette palette = QApplication::palette(bar);
        palette.setResolveMask(~QPalette::ResolveMask(0));
        bar->setPalette(palette);
        bar->setAccessibleName(QStringLiteral("Status"));
        bar->setCursor(Qt::ArrowCursor);
        // Native, so it can lie above the native GL surface.
        bar->setAttribute(Qt::WA_NativeWindow);
        bar->setAttribute(Qt::WA_DontCreateNativeAncestors);
        w->statusBar = bar;
        d->statusBar = std::make_unique<StatusBar>(bar);
    }
    return *d->statusBar;
}

MainMenu& Form::CreateMainMenu()
{
    if (!d->menu) d->menu = std::make_unique<MainMenu>(d->window->menuBar());
    return *d->menu;
}

void Form::Show()
{
    FormWindow* w = d->window;
    const QRect outer = w->wantedOuter;
    // Know the frame before showing, so the first size notification already
    // has the outer size asked for.
    if (outer.isValid() && !w->outerApplied) {
        const QMargins margins = RequestFrameExtents(w);
        if (!margins.isNull()) {
            // The client rectangle inside that frame.
            w->setGeometry(outer.marginsRemoved(margins));
            w->outerApplied = true;
        }
    }
    w->show();
    // The GL surface is created natively on showing; keep the bar above it.
    if (w->statusBar) w->statusBar->raise();
    // Without GL nothing would ever paint the surface: show the black
    // client area, with the hint, instead.
    if (!OpenGLAvailable()) {
        w->container->hide();
        w->client->setToolTip(w->hint);
    }
    w->raise();
    w->activateWindow();
    if (!w->outerApplied) {
        // A window manager that does not answer the request: correct the
        // size once it has framed the window.
        auto* poll = new QTimer(w);
        poll->setInterval(20);
        auto tries = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, w, [w, poll, tries, outer] {
            QWindow* handle = w->windowHandle();
            const QMargins margins = handle ? handle->frameMargins() : QMargins();
            if (margins.isNull() && ++*tries <= 100) return;
            if (outer.isValid()) {
                w->resize(outer.width() - margins.left() - margins.right(),
                          outer.height() - margins.top() - margins.bottom());
                w->move(outer.topLeft());
            }
            w->outerApplied = true;
            w->MaybeStartResizes();
            poll->deleteLater();
        });
        poll->start();
    }
    // A window manager that never activates the window still gets its
    // size notification.
    QTimer::singleShot(1500, w, [w] {
        if (w->activatedOnce) return;
        w->activationOverdue = true;
        w->MaybeStartResizes();
    });
}

void Form::Hide() { d->window->hide(); }

void Form::Close() { d->window->close(); }

bool Form::QueryClose()
{
    FormWindow* w = d->window;
    if (w->inCloseQuery) return false;
    w->inCloseQuery = true;
    bool canClose = true;
    CloseQuery(canClose);
    w->inCloseQuery = false;
    return canClose;
}

void Form::Invalidate()
{
    FormWindow* w = d->window;
    if (!w || w->paintPending) return;
    w->paintPending = true;
    QCoreApplication::postEvent(w, new QEvent(PaintRequest), Qt::LowEventPriority);
}

void Form::SetWindowState(WindowState state)
{
    FormWindow* w = d->window;
    if (state == GetWindowState()) return;
    const int before = w->resizeCount;
    switch (state) {
    case WindowState::Normal: w->setWindowState(Qt::WindowNoState); break;
    case WindowState::Minimized: w->setWindowState(Qt::WindowMinimized); return;
    case WindowState::Maximized: w->setWindowState(Qt::WindowMaximized); break;
    }
    if (!w->isVisible() || !w->resizeReady) return;
    // The window manager resizes asynchronously; wait for its answer so the
    // size notification has run before the caller goes on.
    QEventLoop loop;
    d->stateWait = &loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    if (w->resizeCount == before) loop.exec(QEventLoop::ExcludeUserInputEvents);
    d->stateWait = nullptr;
    if (std::exchange(w->closeAfterStateChange, false))
        QTimer::singleShot(0, w, [w] { w->close(); });
}

WindowState Form::GetWindowState() const
{
    const Qt::WindowStates s = d->window->windowState();
    if (s & Qt::WindowMinimized) return WindowState::Minimized;
    if (s & Qt::WindowMaximized) return WindowState::Maximized;
    return WindowState::Normal;
}

int Form::OuterWidth() const
{
    const QWidget* w = d->window;
    return qRound(w->frameGeometry().width() * w->devicePixelRatioF());
}

int Form::OuterHeight() const
{
    const QWidget* w = d->window;
    return qRound(w->frameGeometry().height() * w->devicePixelRatioF());
}

void Form::SetClientCursor(int index)
{
    // The client widget too, for when there is no GL surface; the status
    // bar keeps its own arrow.
    ApplyRegisteredCursor(index, d->window->surface, d->window->container);
    ApplyRegisteredCursor(index, nullptr, d->window->client);
}

QWidget* Form::Widget() const { return d->window; }

QWindow* Form::ClientSurface() const { return d->window->surface; }

} // namespace platform
