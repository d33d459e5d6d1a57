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

int LongestLine(const QLabel& label) {
    const QFontMetrics fm(label.font());
    int longest = 0;
    for (const QString& line : label.text().split('\n')) longest = std::max(longest, fm.horizontalAdvance(line));
    return longest;
}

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

    copy_ = new QPushButton("Копировать", this);
    copy_->setAutoDefault(false);
    ok_ = new QPushButton("ОК", this);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(copy_, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(text_->text()); });

    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(area_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(copy_);
    buttons->addWidget(ok_);
    auto* all = new QVBoxLayout(this);
    all->addLayout(row, 1);
    all->addLayout(buttons);

    // The text at its own size where the screen has room for it; else as
    // much as fits, with a scroll bar.
    const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen->availableGeometry();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area_);
    const int width = std::min({LongestLine(*text_) + 2 * text_->margin() + 4, kTextWidth, room.width() / 2});
    int height = text_->heightForWidth(width);
    area_->setFixedSize(width, height);
    const int whole = sizeHint().height();
    if (whole > room.height() - kFrameAllowance) {
        height -= whole - (room.height() - kFrameAllowance);
        area_->setFixedSize(width + bar, std::max(height, 0));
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
