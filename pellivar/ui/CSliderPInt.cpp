/*
 * Implements the edit-plus-slider control. The value lives behind value_, which points at a bound
 * SubscribedInt's storage, at a caller's plain int, or at the internal unbound_ fallback. Typing,
 * the end of an edit and slider moves all write through value_, and AfterStore then sends the set
 * command when live and emits valueChanged. Refresh pushes the value back into both widgets with
 * refreshing_ set, so the slider's own valueChanged is not taken for a user move. Unbind returns
 * value_ to the fallback and drops any observer or reply subscription.
 */
#include "pellivar/ui/CSliderPInt.h"

#include "pellivar/ValueEntry.h"
#include "pellivar/ui/MessageBoxes.h"

#include <QAbstractSlider>
#include <QEvent>
#include <QLineEdit>
#include <QSlider>
#include <QHBoxLayout>

#include <algorithm>

namespace pellivar::ui {

// value_ starts at unbound_, so the Refresh below and any edit before a Bind have a real int to
// read and write.
CSliderPInt::CSliderPInt(const QString& caption, QWidget* parent)
    : QGroupBox(caption, parent), value_(&unbound_), edit_(new QLineEdit(this)), slider_(new QSlider(Qt::Horizontal, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(6);
    edit_->setMaximumWidth(90);
    edit_->setObjectName("edit303");
    slider_->setObjectName("slider317");
    slider_->setTickPosition(QSlider::NoTicks);
    // A click in the groove moves by one, and OnSliderMoved holds that move back until the button
    // or key is released.
    slider_->setPageStep(1);
    slider_->setSingleStep(1);
    // The filter is how the release that ends a page step is seen.
    slider_->installEventFilter(this);
    layout->addWidget(edit_);
    layout->addWidget(slider_, 1);
    setFocusProxy(edit_);
    connect(edit_, &QLineEdit::textEdited, this, &CSliderPInt::OnTextEdited);
    connect(edit_, &QLineEdit::editingFinished, this, &CSliderPInt::OnEditingFinished);
    connect(slider_, &QAbstractSlider::actionTriggered, this, &CSliderPInt::OnSliderAction);
    connect(slider_, &QAbstractSlider::valueChanged, this, &CSliderPInt::OnSliderMoved);
    Refresh();
}

// Unbinding here takes the control off its SubscribedInt's observers and off the link, so neither
// holds this object after it is gone.
CSliderPInt::~CSliderPInt() { Unbind(); }

void CSliderPInt::Unbind() {
    if (bound_ != nullptr) bound_->RemoveObserver(this);
    bound_ = nullptr;
    if (rawItem_) {
        // The raw reply item is detached, taken off the link it was subscribed to, then released.
        rawItem_->Detach();
        if (rawLink_ != nullptr) rawLink_->Unsubscribe(rawItem_.get());
        rawItem_.reset();
    }
    rawLink_ = nullptr;
    // Back to the fallback, so value_ does not keep pointing at an int the caller owns once
    // unbound.
    value_ = &unbound_;
}

void CSliderPInt::Bind(SubscribedInt& value, int minimum, int maximum) {
    // Binding the same SubscribedInt again keeps its one observer registration and only renews the
    // pointer, command and range.
    if (bound_ != &value) {
        Unbind();
        bound_ = &value;
        value.AddObserver(this);
    }
    value_ = value.ValuePtr();
    command_ = value.Command();
    minimum_ = minimum;
    // The range never ends below its start: Bind(v, 10, 5) gives 10..10.
    maximum_ = std::max(minimum, maximum);
    Refresh();
}

void CSliderPInt::BindRaw(int& value, int minimum, int maximum, UnitLink* link, const CommandSpec& command) {
    // BindRaw unbinds even for the same int, so an earlier reply subscription is dropped before a
    // new one is made.
    Unbind();
    value_ = &value;
    command_ = command;
    minimum_ = minimum;
    maximum_ = std::max(minimum, maximum);
    rawLink_ = link;
    const std::string key = command_.ReplyKey();
    // A subscription needs both a link and a reply key. If Subscribe fails, the item is dropped,
    // so no replies reach OnControlRequestCompleted, though sets still go out through rawLink_.
    if (link != nullptr && !key.empty()) {
        // The cast picks the ReplyWindow base, which this class inherits privately.
        rawItem_ = std::make_shared<SHItem>(key, static_cast<ReplyWindow*>(this));
        if (!link->Subscribe(rawItem_)) rawItem_.reset();
    }
    Refresh();
}

void CSliderPInt::SetRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = std::max(minimum, maximum);
    *value_ = std::clamp(*value_, minimum_, maximum_);
    Refresh();
}

void CSliderPInt::Refresh() {
    if (ClosingFlag()) return;
    // Marks the setValue calls below as coming from here, so OnSliderMoved ignores them.
    refreshing_ = true;
    slider_->setRange(minimum_, maximum_);
    slider_->setValue(*value_);
    const QString text = divisor_ == 1 ? QString::number(*value_)
                                       : QString::fromStdString(ValueEntry::FormatDivided(*value_, divisor_));
    // Text is replaced only when it differs, so a field being typed into that already matches the
    // value is left alone.
    if (edit_->text() != text) {
        // Typing in progress keeps its cursor where it is.
        const bool focused = edit_->hasFocus();
        const int cursor = edit_->cursorPosition();
        edit_->setText(text);
        // The old cursor is capped at the new length: a cursor at 5 with new text "12" goes to 2.
        if (focused) edit_->setCursorPosition(std::min(cursor, static_cast<int>(text.size())));
    }
    refreshing_ = false;
}

bool CSliderPInt::TextAcceptable(const QString& text) const {
    const std::string t = text.toStdString();
    return divisor_ == 1 ? ValueEntry::IntegerAcceptable(t, minimum_, maximum_)
                         : ValueEntry::DecimalAcceptable(t, minimum_, maximum_, divisor_);
}

void CSliderPInt::OnTextEdited(const QString& text) {
    // Acceptable text is stored keystroke by keystroke. Other text waits for editingFinished,
    // where StoreFromEdit clamps it and shows the message.
    editValid_ = TextAcceptable(text);
    if (editValid_) {
        dragging_ = false;
        StoreFromEdit();
    }
}

void CSliderPInt::OnEditingFinished() {
    // Only text last judged unacceptable is stored here, since valid text was already stored as it
    // was typed.
    if (!editValid_) StoreFromEdit();
}

void CSliderPInt::StoreFromEdit() {
    if (ClosingFlag()) return;
    const std::string text = edit_->text().toStdString();
    // The result carries the new value, whether the text was valid, any message to show and
    // whether the value changed.
    const ValueEntry::Stored s = divisor_ == 1 ? ValueEntry::StoreInteger(text, minimum_, maximum_, *value_)
                                               : ValueEntry::StoreDecimal(text, minimum_, maximum_, divisor_, *value_);
    *value_ = s.value;
    editValid_ = s.valid;
    if (!s.message.empty()) {
        ShowBox(s.message, divisor_ == 1 ? ValueEntry::kIntegerCaption : ValueEntry::kDecimalCaption);
    }
    // On invalid text, the field reverts to the stored value, and focus stays with the text
    // selected for retyping. editValid_ goes back to true so the reverted text is not stored
    // again.
    if (!s.valid) {
        Refresh();
        edit_->setFocus();
        edit_->selectAll();
        editValid_ = true;
    } else {
        // Only the slider is moved, guarded by refreshing_. The edit keeps the text exactly as
        // typed.
        refreshing_ = true;
        slider_->setValue(*value_);
        refreshing_ = false;
    }
    // Nothing is sent when the stored value is unchanged.
    if (s.changed) AfterStore();
}

void CSliderPInt::OnSliderAction(int action) {
    // actionTriggered arrives before the value changes, so this flag marks the valueChanged that
    // follows as a page step.
    pageStep_ = action == QAbstractSlider::SliderPageStepAdd || action == QAbstractSlider::SliderPageStepSub;
}

// A page step moves by one and only shows it; the end of the scroll (the
// button or key let go) sends it. Every other move is stored and sent.
void CSliderPInt::OnSliderMoved(int position) {
    if (refreshing_ || ClosingFlag()) return;
    *value_ = std::clamp(position, minimum_, maximum_);
    Refresh();
    if (pageStep_) {
        pageStep_ = false;
        pendingPageStep_ = true;
        return;
    }
    dragging_ = true;
    AfterStore();
}

bool CSliderPInt::eventFilter(QObject* watched, QEvent* event) {
    // A pending page step is sent on the next mouse or key release over the slider. The event is
    // passed on either way.
    if (watched == slider_ && pendingPageStep_ &&
        (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyRelease)) {
        pendingPageStep_ = false;
        dragging_ = true;
        AfterStore();
    }
    return QGroupBox::eventFilter(watched, event);
}

void CSliderPInt::AfterStore() {
    SendValue();
}

void CSliderPInt::SendValue() {
    // When not live, the value is stored and valueChanged is still emitted, but nothing goes to
    // the unit.
    if (live_) SendSetNow();
    emit valueChanged();
}

void CSliderPInt::SendSetNow() {
    // A bound SubscribedInt sends its own set command. A raw binding builds it from command_, and
    // an empty command sends nothing.
    if (bound_ != nullptr) {
        bound_->SendSet();
        return;
    }
    const std::string set = command_.BuildSet(*value_);
    if (rawLink_ != nullptr && !set.empty()) rawLink_->UpdateUnitWithString(set);
}

void CSliderPInt::OnControlRequestCompleted(const std::string& reply) {
    int v = *value_;
    // An out-of-range reply becomes 0: with a range of 0..100, a reply of 150 stores 0. An
    // unparsable reply keeps the value, but it is still redrawn.
    if (command_.Parse(reply, v)) *value_ = v < minimum_ || v > maximum_ ? 0 : v;
    Refresh();
}

void CSliderPInt::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        // The edit and the slider are set to follow the frame's enabled state explicitly.
        edit_->setEnabled(isEnabled());
        slider_->setEnabled(isEnabled());
    }
    QGroupBox::changeEvent(event);
}

void CSliderPInt::focusInEvent(QFocusEvent* event) {
    QGroupBox::focusInEvent(event);
    // Focus given to the frame lands in the edit with its text selected.
    edit_->setFocus();
    edit_->selectAll();
}

}  // namespace pellivar::ui
