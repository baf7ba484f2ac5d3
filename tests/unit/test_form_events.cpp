// SPDX-License-Identifier: MIT
// The form's event order, without a display: sequences of what the window
// reports, and the form events each one raises.

#include <QtTest>

#include <string>
#include <vector>

#include "platform/form_events.h"

using platform::FormEvent;
using platform::FormEventOrder;
using platform::FormEvents;

namespace {

// One input per FormEventOrder entry point; PaintDue is split by its visibility flag and the close
// answer into No and Yes.
enum class In {
    Activated,
    ActivateHandled,
    ActivationOverdue,
    FrameKnown,
    Resized,
    Invalidated,
    PaintDue,
    PaintDueHidden,
    StateChangeBegan,
    StateChangeEnded,
    CloseRequested,
    No,
    Yes,
};

// One input and the exact list of events it must return, in order.
struct Step {
    In in;
    FormEvents out;
};

using Sequence = std::vector<Step>;

// The return after the switch is reached only by a value outside the enum.
FormEvents Feed(FormEventOrder& order, In in)
{
    switch (in) {
    case In::Activated: return order.Activated();
    case In::ActivateHandled: return order.ActivateHandled();
    case In::ActivationOverdue: return order.ActivationOverdue();
    case In::FrameKnown: return order.FrameKnown();
    case In::Resized: return order.Resized();
    case In::Invalidated: return order.Invalidated();
    case In::PaintDue: return order.PaintDue(true);
    case In::PaintDueHidden: return order.PaintDue(false);
    case In::StateChangeBegan: return order.StateChangeBegan();
    case In::StateChangeEnded: return order.StateChangeEnded();
    case In::CloseRequested: return order.CloseRequested();
    case In::No: return order.CloseQueryAnswered(false);
    case In::Yes: return order.CloseQueryAnswered(true);
    }
    return {};
}

QString Names(const FormEvents& events)
{
    // Indexed by each event's integer value, so the array follows FormEvent's declaration order;
    // used only in failure messages.
    static const char* const names[] = {"Activate", "Resize", "Paint", "CloseQuery", "Quit", "PostPaint", "PostClose"};
    QStringList list;
    for (FormEvent e : events) list << names[static_cast<int>(e)];
    return "[" + list.join(", ") + "]";
}

using E = FormEvent;

// A form that has been shown and activated, with size notifications flowing.
const Sequence Started = {
    {In::FrameKnown, {}},
    {In::Activated, {E::Activate}},
    {In::ActivateHandled, {E::Resize}},
};

// start is copied, so Started can be reused by several rows.
Sequence After(const Sequence& start, const Sequence& more)
{
    Sequence all = start;
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

} // namespace

// Lets a Sequence be a QTest data column.
Q_DECLARE_METATYPE(Sequence)

class TestFormEvents : public QObject {
    Q_OBJECT

private slots:
    void sequences_data()
    {
        QTest::addColumn<Sequence>("sequence");

        QTest::newRow("frame first, then the first activation") << Started;
        // The activation is raised at once, but the resize owed once it is handled is held until
        // the frame is known; from then on each Resized raises Resize.
        QTest::newRow("activation first: the resize waits for the frame") << Sequence{
            {In::Activated, {E::Activate}}, {In::ActivateHandled, {}},  {In::Resized, {}},
            {In::FrameKnown, {E::Resize}},  {In::Resized, {E::Resize}},
        };
        // Between Activated and ActivateHandled paints still go through, while the first Resized
        // is held and released when the activation is handled.
        QTest::newRow("the cursor box holds the first size notification, not paints") << Sequence{
            {In::FrameKnown, {}},
            {In::Activated, {E::Activate}},
            {In::Invalidated, {E::PostPaint}},
            {In::PaintDue, {E::Paint}},
            {In::Resized, {}},
            {In::ActivateHandled, {E::Resize}},
            {In::Resized, {E::Resize}},
        };
        // Only one PostPaint is outstanding at a time, and a paint due before activation does
        // nothing; the activation posts the paint again, ahead of Activate.
        QTest::newRow("a paint asked for before the activation waits for it") << Sequence{
            {In::Invalidated, {E::PostPaint}},
            {In::PaintDue, {}},
            {In::Invalidated, {}},
            {In::FrameKnown, {}},
            {In::Activated, {E::PostPaint, E::Activate}},
            {In::PaintDue, {E::Paint}},
            {In::Invalidated, {E::PostPaint}},
        };
        // A second activation, or an overdue signal after the first, raises nothing.
        QTest::newRow("activation once per run") << After(Started, {
                                                                       {In::Activated, {}},
                                                                       {In::ActivationOverdue, {}},
                                                                   });
        // Without an activation, the overdue signal releases the first resize and the held paint;
        // a later activation still raises Activate, and its handling adds no resize since resizes
        // already flow.
        QTest::newRow("a window manager that never activates") << Sequence{
            {In::Invalidated, {E::PostPaint}},
            {In::PaintDue, {}},
            {In::FrameKnown, {}},
            {In::ActivationOverdue, {E::Resize, E::PostPaint}},
            {In::PaintDue, {E::Paint}},
            {In::Activated, {E::Activate}},
            {In::ActivateHandled, {}},
            {In::Resized, {E::Resize}},
        };
        // The overdue signal is ignored once Activated has been seen, even before it is handled.
        QTest::newRow("overdue while the activation's box is open changes nothing") << Sequence{
            {In::FrameKnown, {}},
            {In::Activated, {E::Activate}},
            {In::ActivationOverdue, {}},
            {In::ActivateHandled, {E::Resize}},
        };
        // A second Invalidated while a paint is posted adds nothing; a paint due while hidden
        // paints nothing but ends that request, so the next Invalidated posts again.
        QTest::newRow("one paint per request; none while hidden")
            << After(Started, {
                                  {In::Invalidated, {E::PostPaint}},
                                  {In::Invalidated, {}},
                                  {In::PaintDueHidden, {}},
                                  {In::Invalidated, {E::PostPaint}},
                                  {In::PaintDue, {E::Paint}},
                              });
        // Close requests inside a state change raise nothing while resizes still flow; the end of
        // the change posts PostClose, and the next request raises CloseQuery.
        QTest::newRow("a close request during a state change waits for its end")
            << After(Started, {
                                  {In::StateChangeBegan, {}},
                                  {In::CloseRequested, {}},
                                  {In::Resized, {E::Resize}},
                                  {In::StateChangeEnded, {E::PostClose}},
                                  {In::CloseRequested, {E::CloseQuery}},
                                  {In::No, {}},
                              });
        // While a CloseQuery is unanswered, more requests raise nothing; No lets the next request
        // ask again, Yes raises Quit, and after that neither requests nor answers raise anything.
        QTest::newRow("the open question answers every close request")
            << After(Started, {
                                  {In::CloseRequested, {E::CloseQuery}},
                                  {In::CloseRequested, {}},
                                  {In::CloseRequested, {}},
                                  {In::No, {}},
                                  {In::CloseRequested, {E::CloseQuery}},
                                  {In::Yes, {E::Quit}},
                                  {In::CloseRequested, {}},
                                  {In::Yes, {}},
                              });
    }

    void sequences()
    {
        // Each step's output must match exactly, order included; the message names the step that
        // differs.
        QFETCH(Sequence, sequence);
        FormEventOrder order;
        for (std::size_t i = 0; i < sequence.size(); ++i) {
            const FormEvents got = Feed(order, sequence[i].in);
            QVERIFY2(
                got == sequence[i].out,
                qPrintable(QString("step %1: got %2, expected %3").arg(i).arg(Names(got), Names(sequence[i].out))));
        }
    }

    // After Started resizes flow; a state change counts as answered once a Resized arrives inside
    // it, and its end clears that.
    void stateChangeIsAnsweredByItsResize()
    {
        FormEventOrder order;
        for (const Step& step : Started) Feed(order, step.in);
        QVERIFY(order.ResizesFlow());
        order.StateChangeBegan();
        QVERIFY(!order.StateChangeAnswered());
        order.Resized();
        QVERIFY(order.StateChangeAnswered());
        order.StateChangeEnded();
        QVERIFY(!order.StateChangeAnswered());
    }

    // The returned events are ignored here; only the consent flag, set by a yes answer to the open
    // question, is checked.
    void consentIsKept()
    {
        FormEventOrder order;
        order.CloseRequested();
        QVERIFY(!order.CloseConsented());
        order.CloseQueryAnswered(true);
        QVERIFY(order.CloseConsented());
    }
};

QTEST_APPLESS_MAIN(TestFormEvents)
#include "test_form_events.moc"
