#include "frontends/common/qt/notifier.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace frontends {

namespace {

// What the window manager's title bar and borders take beside the box.
constexpr int kFrameAllowance = 48;
// The widest the text is drawn before its lines wrap.
constexpr int kTextWidth = 600;

}  // namespace

InformationBox::InformationBox(const QString& text, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QApplication::applicationName());
    auto* icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(iconSize));

    text_ = new QLabel(text);
    text_->setObjectName("Text");
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    area_ = new QScrollArea(this);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setWidgetResizable(true);
    area_->setWidget(text_);

    auto* copy = new QPushButton("Копировать", this);
    copy->setAutoDefault(false);
    auto* ok = new QPushButton("ОК", this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(text_->text()); });

    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(area_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(copy);
    buttons->addWidget(ok);
    auto* all = new QVBoxLayout(this);
    all->addLayout(row, 1);
    all->addLayout(buttons);
}

void InformationBox::setVisible(bool visible) {
    if (visible && !fitted_) {
        // Measured once the face the box is drawn with is settled.
        fitted_ = true;
        ensurePolished();
        FitToScreen();
    }
    QDialog::setVisible(visible);
}

// The text at its own size where the screen has room for it; else as much
// as fits, with a scroll bar.
void InformationBox::FitToScreen() {
    const QScreen* shown = parentWidget() != nullptr ? parentWidget()->screen() : screen();
    const QRect room = shown->availableGeometry();
    text_->setWordWrap(false);
    const int natural = text_->sizeHint().width();
    text_->setWordWrap(true);
    const int width = std::min({natural, kTextWidth, room.width() / 2});
    int height = text_->heightForWidth(width);
    area_->setFixedSize(width, height);
    // The bar is there or not from the start: a bar that came and went
    // would wrap the text anew each time.
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int most = room.height() - kFrameAllowance;
    const int whole = sizeHint().height();
    if (whole > most) {
        height -= whole - most;
        area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area_->setFixedSize(width + area_->verticalScrollBar()->sizeHint().width(), std::max(height, 0));
    }
    adjustSize();
}

void MessageBoxNotifier::Message(const QString& text) {
    InformationBox box(text, parent_);
    box.exec();
}

bool MessageBoxNotifier::Ask(const QString& text) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), text, QMessageBox::NoButton, parent_);
    QPushButton* yes = box.addButton("Да", QMessageBox::YesRole);
    QPushButton* no = box.addButton("Нет", QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    question_ = &box;
    box.exec();
    question_ = nullptr;
    return box.clickedButton() == yes;
}

void MessageBoxNotifier::CancelQuestion() {
    if (question_) question_->reject();
}

}  // namespace frontends
