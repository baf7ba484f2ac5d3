// SPDX-License-Identifier: MIT
// What one panel text change costs, painted and flushed to the X server:
// the status bar as the program has it against the same bar made of seven
// sunken QLabels, in one process, round by round, interleaved. CPU time of
// the whole process (its X reader thread too) per change, less an idle pass
// of the event loop; the X server's own time is not in it. Each is measured
// warm, and cold: with the caches swept before each change by reading and
// writing a buffer larger than them, as a frame drawn by llvmpipe leaves them
// (the sweep is in the idle pass too, so it is taken out again).
//
//   bench_status_bar [CHANGES] [ROUNDS]   (default 600 and 5; needs a display)

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/qt/status_bar.h"

namespace {

// The bar as QLabels: the program's earlier status bar.
class LabelBar final : public QWidget {
public:
    explicit LabelBar(QWidget* parent) : QWidget(parent)
    {
        setAutoFillBackground(true);
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_DontCreateNativeAncestors);
    }
    void AddPanel(const QString& text, int width)
    {
        auto* label = new QLabel(text, this);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setContentsMargins(2, 0, 2, 0);
        label->setTextFormat(Qt::PlainText);
        label->setAccessibleName(text);
        labels_.push_back(label);
        widths_.push_back(width);
    }
    void SetPanelText(int index, const QString& text)
    {
        labels_[static_cast<std::size_t>(index)]->setText(text);
        labels_[static_cast<std::size_t>(index)]->setAccessibleName(text);
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        int x = 0;
        for (std::size_t i = 0; i < labels_.size(); ++i) {
            const bool last = i + 1 == labels_.size();
            const int width = last ? std::max(widths_[i], this->width() - x) : widths_[i];
            const QRect place(x, 2, width, std::max(0, height() - 2));
            labels_[i]->setFixedSize(place.size());
            labels_[i]->setGeometry(place);
            x += width + 2;
        }
    }

private:
    std::vector<QLabel*> labels_;
    std::vector<int> widths_;
};

double ProcessCpuUs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

const char* const kTexts[] = {"RX", "RY", "RZ", "Angle", "DThita", "Depth", "Scale %"};

QWidget* MakeForm(const char* title)
{
    auto* form = new QWidget;
    form->setWindowTitle(QString::fromLatin1(title));
    form->resize(538, 383);
    form->show();
    return form;
}

std::vector<unsigned char> sweep(8u << 20);

void Sweep()
{
    for (std::size_t i = 0; i < sweep.size(); i += 64) sweep[i] = static_cast<unsigned char>(sweep[i] + 1);
}

// Process CPU per call of change(k), each followed by the event loop's pass.
template <class Change> double Measure(int changes, bool cold, Change change)
{
    const double t0 = ProcessCpuUs();
    for (int k = 0; k < changes; ++k) {
        if (cold) Sweep();
        change(k);
        QCoreApplication::processEvents();
    }
    return (ProcessCpuUs() - t0) / changes;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_XCB_NO_MITSHM", "1", 0);
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
    const int changes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 600;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QApplication app(argc, argv);

    QWidget* paintedForm = MakeForm("painted");
    auto* painted = new platform::qt::StatusBarWidget(paintedForm);
    QWidget* labelForm = MakeForm("labels");
    auto* labels = new LabelBar(labelForm);
    for (const char* text : kTexts) {
        painted->AddPanel(text, 70);
        labels->AddPanel(QString::fromLatin1(text), 70);
    }
    for (QWidget* bar : {static_cast<QWidget*>(painted), static_cast<QWidget*>(labels)}) {
        bar->setGeometry(0, 383 - 24, 538, 24);
        bar->show();
    }
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();

    const auto angle = [](int k) { return "Angle=" + std::to_string((k * 5) % 360); };
    for (bool cold : {false, true}) {
        const int n = cold ? std::max(1, changes / 2) : changes;
        std::vector<double> ownCost, labelCost, idle;
        for (int r = 0; r < rounds; ++r) {
            const double empty = Measure(n, cold, [](int) {});
            const double own = Measure(n, cold, [&](int k) { painted->SetPanelText(3, angle(k)); });
            const double label =
                Measure(n, cold, [&](int k) { labels->SetPanelText(3, QString::fromStdString(angle(k))); });
            idle.push_back(empty);
            ownCost.push_back(own - empty);
            labelCost.push_back(label - empty);
            std::printf("%s round %d: painted %.1f us, labels %.1f us, idle pass %.1f us, labels/painted %.2f\n",
                        cold ? "cold" : "warm", r + 1, own - empty, label - empty, empty,
                        (label - empty) / (own - empty));
        }
        std::printf("%s, medians over %d rounds of %d changes: painted %.1f us [%.1f-%.1f], labels %.1f us "
                    "[%.1f-%.1f] per change\n",
                    cold ? "cold" : "warm", rounds, n, Median(ownCost), *std::min_element(ownCost.begin(), ownCost.end()),
                    *std::max_element(ownCost.begin(), ownCost.end()), Median(labelCost),
                    *std::min_element(labelCost.begin(), labelCost.end()),
                    *std::max_element(labelCost.begin(), labelCost.end()));
    }
    delete paintedForm;
    delete labelForm;
    return 0;
}
