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

    surface = new GlSurfaceWindow();
    container = QWidget::createWindowContainer(surface, client);
    container->setFocusPolicy(Qt::NoFocus);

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
    resizePending = false;
    ++resizeCount;
    form->Resize();
    if (form->d->stateWait) form->d->stateWait->quit();
}

void FormWindow::ScheduleResizeNotification()
{
    if (resizeReady) DeliverResize();
    else resizePending = true;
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
        if (!resizeReady) {
            resizeReady = true;
            DeliverResize();
        }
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
    if (form->QueryClose()) Terminate();
}

void FormWindow::keyPressEvent(QKeyEvent* event) { HandleKey(event); }

void FormWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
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
    delete d->window;
}

Form* Form::MainForm() { return mainForm; }

void Form::SetBounds(int left, int top, int width, int height)
{
    FormWindow* w = d->window;
    w->wantedOuter = QRect(left, top, width, height);
    w->outerApplied = false;
    // Until the window manager tells the frame's size, the outer size is
    // taken for the client size; Show() corrects it once the frame is known.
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
    w->show();
    // The GL surface is created natively on showing; keep the bar above it.
    if (w->statusBar) w->statusBar->raise();
    // Without GL nothing would ever paint the surface: show the black
    // client area instead.
    if (!OpenGLAvailable()) w->container->hide();
    w->raise();
    w->activateWindow();
    // Once the window manager has framed the window, make the outer
    // rectangle the one asked for.
    auto* poll = new QTimer(w);
    poll->setInterval(20);
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, w, [w, poll, tries] {
        QWindow* handle = w->windowHandle();
        const QMargins margins = handle ? handle->frameMargins() : QMargins();
        const bool framed = !margins.isNull();
        if (!w->outerApplied && (framed || ++*tries > 100)) {
            w->outerApplied = true;
            const QRect outer = w->wantedOuter;
            if (outer.isValid()) {
                w->resize(outer.width() - margins.left() - margins.right(),
                          outer.height() - margins.top() - margins.bottom());
                w->move(outer.topLeft());
            }
        }
        if (w->outerApplied) poll->deleteLater();
    });
    poll->start();
    // A window manager that never activates the window still gets its
    // size notification.
    QTimer::singleShot(1500, w, [w] {
        if (!w->activatedOnce && !w->resizeReady) {
            w->resizeReady = true;
            w->DeliverResize();
            if (std::exchange(w->paintDeferred, false)) w->form->Invalidate();
        }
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
    if (w->paintPending) return;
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
    ApplyRegisteredCursor(index, d->window->surface, d->window->container);
}

QWidget* Form::Widget() const { return d->window; }

QWindow* Form::ClientSurface() const { return d->window->surface; }

} // namespace platform
