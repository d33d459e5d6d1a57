/*
 * Runs the desktop window that lists scripts, takes a period and ticked enterprises, and starts
 * the chosen script. The constructor builds every widget first; FormCreate then loads the
 * settings, the enterprise tree and the script catalogue, so the later handlers can rely on both.
 * Choosing a script makes LBClick enable each period and option control by what that script's
 * header allows, and fill hidden column labels that RunBtnClick reads back. RunBtnClick turns the
 * choices into a CommandLine, writes the protocol line and hands the command to the worker. The
 * worker's end returns as a queued FinishRun, which writes result.log and acts on the run's
 * output; running_ blocks a second run meanwhile and tells FinishRun and closeEvent whether a run
 * is pending.
 */
#include "frontends/picker/picker_window.h"

#include <filesystem>
#include <fstream>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>
#include <QWheelEvent>
#include <QVBoxLayout>

#include "frontends/common/qt/notifier.h"
#include "frontends/common/qt/tree_image.h"
#include "platform/qt_canvas/qt_text.h"
#include "frontends/common/qt/window_parts.h"
#include "frontends/common/script_command.h"
#include "frontends/common/selectable_nodes.h"
#include "frontends/picker/process_runner.h"
#include "frontends/picker/run_output.h"
#include "platform/files/file_ops.h"
#include "platform/files/os_path.h"
#include "platform/locale/number_text.h"

namespace picker {

using frontends::CentralRow;
using platform::FromCp1251;
using frontends::LoadSettings;
using frontends::Named;
using frontends::SaveSettings;
using platform::ToCp1251;
using frontends::TreeBar;
using frontends::TreeImage;
using frontends::WindowFont;

namespace {

// Texts for StatB, set through ShowStatus by RunBtnClick and FinishRun.
const char* const kStatusNoEnterprises = "Предприятия не выбраны!!!";
const char* const kStatusRunning = "Идет выполнение скрипта";
const char* const kStatusFinished = "Выполнение скрипта завершено";

// Base colour of a settings field while it has the focus; on FocusOut, ColourByExistence replaces
// it with white or red.
const QColor kFocusColour(0xEE, 0xEE, 0xEE);

// Only the Base role of a copy of the palette changes, so the widget's other colours stay as they
// were.
void SetBase(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
}

// Wrapping lets a long caption take more lines instead of widening its panel.
QLabel* Caption(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

}  // namespace

// BuildControls must run before FormCreate, which fills LB and hands TreeCanvas's canvas and the
// scroll bars to the tree.
TForm1::TForm1(PickerEnvironment env, QWidget* parent) : QMainWindow(parent), env_(std::move(env)) {
    setWindowTitle("Вельмира ver 0.7");
    BuildControls();
    FormCreate();
}

// The worker is stopped before the members go, because its end-of-run callback queues FinishRun on
// this window.
TForm1::~TForm1() {
    if (worker_) worker_->Stop();
    // The tree's nodes are its own.
    if (tree_) tree_->FreeAll();
}

// For example, folder "C:/w" and "result.log" give "C:/w/result.log"; an empty folder gives
// "result.log", relative to the current folder.
std::string TForm1::FilePath(const char* name) const {
    return env_.folder.empty() ? std::string(name) : env_.folder + "/" + name;
}

void TForm1::BuildControls() {
    setFont(WindowFont());
    QHBoxLayout* top = CentralRow(*this);
    QWidget* central = centralWidget();

    // The left strip: page buttons and the save button of the settings page.
    auto* PM = Named(new QFrame(central), "PM");
    PM->setFrameShape(QFrame::StyledPanel);
    auto* pm = new QVBoxLayout(PM);
    pm->setContentsMargins(2, 2, 2, 2);
    QFont pageFont("Times New Roman", 9);
    SpeedButton1 = Named(new QToolButton(PM), "SpeedButton1");
    SpeedButton2 = Named(new QToolButton(PM), "SpeedButton2");
    // Checkable, auto-exclusive buttons behave as a radio pair, so at most one page button is down
    // at a time.
    for (auto [b, text] : {std::pair{SpeedButton1, "Управление"}, std::pair{SpeedButton2, "Настройки"}}) {
        b->setText(text);
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setFont(pageFont);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setFixedHeight(40);
        pm->addWidget(b);
    }
    SpeedButton1->setChecked(true);
    // The caption is a child label so its text can wrap over two lines inside the fixed 56-pixel
    // height.
    SaveSet = Named(new QPushButton(PM), "SaveSet");
    SaveSet->setAccessibleName("Сохранить изменения настроек");
    SaveSet->setFixedHeight(56);
    auto* saveLayout = new QVBoxLayout(SaveSet);
    saveLayout->setContentsMargins(2, 2, 2, 2);
    auto* saveCaption = Named(Caption("Сохранить изменения настроек", SaveSet), "SaveSetCaption");
    saveCaption->setAlignment(Qt::AlignCenter);
    // Clicks pass through the label to the button underneath.
    saveCaption->setAttribute(Qt::WA_TransparentForMouseEvents);
    saveLayout->addWidget(saveCaption);
    // SaveSet shows only on the settings page and is enabled only after a settings field has been
    // edited and left.
    SaveSet->setVisible(false);
    SaveSet->setEnabled(false);
    pm->addWidget(SaveSet);
    pm->addStretch();
    top->addWidget(PM);

    // Page "Управление".
    P1 = Named(new QWidget(central), "P1");
    auto* p1 = new QVBoxLayout(P1);
    p1->setContentsMargins(0, 0, 0, 0);
    p1->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    p1->addLayout(row, 1);

    auto* Panel2 = Named(new QFrame(P1), "Panel2");
    Panel2->setFrameShape(QFrame::StyledPanel);
    auto* p2 = new QVBoxLayout(Panel2);
    p2->setContentsMargins(4, 4, 4, 4);
    CB_DBG = Named(new QCheckBox("Режим отладки", Panel2), "CB_DBG");
    p2->addWidget(CB_DBG);
    LB = Named(new QListWidget(Panel2), "LB");
    p2->addWidget(LB, 1);
    p2->addWidget(Caption("Дополнительные параметры:", Panel2));
    auto* runRow = new QHBoxLayout;
    Epar = Named(new QLineEdit(Panel2), "Epar");
    RunBtn = Named(new QPushButton("Выполнить", Panel2), "RunBtn");
    // Disabled until LBClick sees a current script while no run is going.
    RunBtn->setEnabled(false);
    RunBtn->setAutoDefault(true);  // Enter runs, as Space does, when it has the focus
    runRow->addWidget(Epar, 1);
    runRow->addWidget(RunBtn);
    p2->addLayout(runRow);
    row->addWidget(Panel2);

    auto* Panel4 = Named(new QFrame(P1), "Panel4");
    Panel4->setFrameShape(QFrame::StyledPanel);
    auto* p4 = new QVBoxLayout(Panel4);
    p4->setContentsMargins(4, 4, 4, 4);
    p4->addWidget(Caption("За отчетный месяц:", Panel4));
    CB_M = Named(new QComboBox(Panel4), "CB_M");
    CB_M->addItems({"Январь", "Февраль", "Март", "Апрель", "Май", "Июнь", "Июль", "Август", "Сентябрь",
                    "Октябрь", "Ноябрь", "Декабрь"});
    p4->addWidget(CB_M);
    p4->addWidget(Caption("Отчетный год:", Panel4));
    ME_Y = Named(new QLineEdit(Panel4), "ME_Y");
    // "2" and the escaped "0" are literal characters, so the year always starts "20", followed by
    // two digit places whose blanks show as '_'.
    ME_Y->setInputMask("2\\0##;_");
    p4->addWidget(ME_Y);
    p4->addWidget(Caption("Квартал:", Panel4));
    CB_K = Named(new QComboBox(Panel4), "CB_K");
    CB_K->addItems({"По месяцу", "I", "II", "III", "IV"});
    p4->addWidget(CB_K);
    CB_P = Named(new QCheckBox("Передавать количество предприятий", Panel4), "CB_P");
    p4->addWidget(CB_P);
    p4->addStretch();
    CB_MSG = Named(new QCheckBox("Открыть сообщения по завершению", Panel4), "CB_MSG");
    CB_MSG->setChecked(true);
    CB_XL = Named(new QCheckBox("Открывать Excel по завершению", Panel4), "CB_XL");
    p4->addWidget(CB_MSG);
    p4->addWidget(CB_XL);
    // LBClick enables each of these only when the chosen script gives it a position or allows it.
    for (QWidget* w : std::initializer_list<QWidget*>{CB_M, ME_Y, CB_K, CB_P, CB_MSG, CB_XL}) w->setEnabled(false);
    row->addWidget(Panel4);

    Panel3 = Named(new QFrame(P1), "Panel3");
    // The enterprise tree and its filter stay disabled until a script with HasPred is chosen.
    Panel3->setEnabled(false);
    auto* p3 = new QVBoxLayout(Panel3);
    p3->setContentsMargins(4, 4, 4, 4);
    auto* Panel1 = Named(new QFrame(Panel3), "Panel1");
    static_cast<QFrame*>(Panel1)->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(Panel1);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(0);
    TreeCanvas = Named(new TreeImage(Panel1), "TreeCanvas");
    TreeCanvas->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    TreeCanvas->setVisible(false);
    // The filter sees Enter and Leave, which set mouseOverTree_ for wheel scrolling.
    TreeCanvas->installEventFilter(this);
    SBX = Named(new QScrollBar(Qt::Horizontal, Panel1), "SBX");
    SBY = Named(new QScrollBar(Qt::Vertical, Panel1), "SBY");
    grid->addWidget(TreeCanvas, 0, 0);
    grid->addWidget(SBY, 0, 1);
    grid->addWidget(SBX, 1, 0);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);
    p3->addWidget(Panel1, 1);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel("Фильтр:", Panel3));
    E = Named(new QLineEdit(Panel3), "E");
    filterRow->addWidget(E, 1);
    p3->addLayout(filterRow);
    L_WD = Named(new QLabel(Panel3), "L_WD");
    L_GOS = Named(new QLabel(Panel3), "L_GOS");
    L_REGION = Named(new QLabel(Panel3), "L_REGION");
    L_FS = Named(new QLabel(Panel3), "L_FS");
    L_Name = Named(new QLabel(Panel3), "L_Name");
    // The labels stay hidden and only carry text: LBClick fills them from PlaceColumns and
    // RunBtnClick copies them into RunChoice::Labels.
    for (QLabel* l : {L_WD, L_GOS, L_REGION, L_FS, L_Name}) {
        l->setText(FromCp1251(kNoColumn));
        l->setVisible(false);
    }
    row->addWidget(Panel3, 1);

    auto* Panel5 = Named(new QFrame(P1), "Panel5");
    Panel5->setFixedHeight(63);
    auto* p5 = new QVBoxLayout(Panel5);
    p5->setContentsMargins(2, 2, 2, 2);
    M = Named(new QPlainTextEdit(Panel5), "M");
    M->setReadOnly(true);
    M->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    p5->addWidget(M);
    p1->addWidget(Panel5);
    top->addWidget(P1, 1);

    // Page "Настройки".
    P2 = Named(new QWidget(central), "P2");
    auto* s = new QVBoxLayout(P2);
    s->setContentsMargins(12, 8, 12, 8);
    LE1 = Named(new QLineEdit(P2), "LE1");
    LE2 = Named(new QLineEdit(P2), "LE2");
    LE3 = Named(new QLineEdit(P2), "LE3");
    LE1->setToolTip("Изменения текущих настроек вступят в силу только после перезагрузки программы");
    for (auto [edit, text] : {std::pair{LE1, "Путь к справочнику предприятия"},
                              std::pair{LE2, "Путь к каталогу скриптов"},
                              std::pair{LE3, "Путь к каталогу результатов"}}) {
        auto* label = new QLabel(text, P2);
        label->setBuddy(edit);
        s->addWidget(label);
        s->addWidget(edit);
        // FocusIn and FocusOut on these fields recolour them and may enable SaveSet, in
        // eventFilter.
        edit->installEventFilter(this);
    }
    s->addStretch();
    P2->setVisible(false);
    top->addWidget(P2, 1);

    // The design's widths, wider where this face needs more; the window
    // grows by as much, so the tree keeps its width.
    const int grown = frontends::FitPanelToCaptions(PM, 84) + frontends::FitPanelToCaptions(Panel2, 199) +
                      frontends::FitPanelToCaptions(Panel4, 157);

    StatB = Named(new QLabel(this), "StatB");
    StatB->setMinimumWidth(50);
    statusBar()->addWidget(StatB, 1);
    statusBar()->setSizeGripEnabled(false);

    // eventFilter gives each of these the focus when the mouse enters it.
    for (QWidget* w : std::initializer_list<QWidget*>{CB_K, CB_M, E, Epar, LB, ME_Y}) w->installEventFilter(this);
    // The wheel anywhere in the window scrolls the tree while the mouse is over it.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    // The canvas forwards mouse release, double click and resize to the window's handlers.
    TreeCanvas->onMouseUp = [this](Qt::MouseButton b, int x, int y) { TreeCanvasMouseUp(b, x, y); };
    TreeCanvas->onDoubleClick = [this] { TreeCanvasDblClick(); };
    TreeCanvas->onResized = [this] { RedrawTree(); };
    TreeCanvas->PageWith(SBY);

    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(SaveSet, &QPushButton::clicked, this, [this] { SaveSetClick(); });
    connect(LB, &QListWidget::currentRowChanged, this, [this] { LBClick(); });
    connect(RunBtn, &QPushButton::clicked, this, [this] { RunBtnClick(); });

    // The 708 by 419 design size, widened by whatever the three panels grew; with no growth the
    // window is 708 wide.
    resize(708 + grown, 419);
}

void TForm1::FormCreate() {
    // Without a runner there is no worker, and RunBtnClick returns at once.
    if (env_.runner != nullptr) worker_ = std::make_unique<TScriptThread>(*env_.runner);
    barX_ = std::make_unique<TreeBar>(SBX, TreeCanvas);
    barY_ = std::make_unique<TreeBar>(SBY, TreeCanvas);
    tree_ = std::make_unique<TTree>(&TreeCanvas->Canvas(), barX_.get(), barY_.get(), "%Time% - %Date%");
    tree_->HeightRef = TreeCanvas->HeightRef();
    tree_->WidthRef = TreeCanvas->WidthRef();
    std::string settingsProblem;
    // A settings problem is reported, but construction goes on with whatever LoadSettings
    // returned.
    settings_ = LoadSettings(FilePath("setting.ini"), &settingsProblem);
    if (!settingsProblem.empty()) frontends::MessageOnceUp(*this, *env_.notifier, FromCp1251(settingsProblem));
    DirectoryProblems unread;
    recs_ = LoadEnterpriseTree(*tree_, settings_.DirectoryPath, &unread);
    if (unread.UnreadRecords > 0)
        frontends::MessageOnceUp(*this, *env_.notifier, FromCp1251(DirectoryProblemsText(settings_.DirectoryPath, unread)));
    scripts_.Build(settings_.ScriptDir, env_.readHeader);
    for (const CatalogueEntry& e : scripts_.Entries()) {
        // The shown name is converted from 1251, while the raw bytes go into UserRole, so Find
        // later gets the exact catalogue name.
        auto* item = new QListWidgetItem(FromCp1251(e.Name), LB);
        item->setData(Qt::UserRole, QByteArray::fromStdString(e.Name));
    }
    // No current row: LBClick then keeps RunBtn disabled until the user picks a script.
    LB->setCurrentRow(-1);
    // A script that cannot be read is left out; the user learns which.
    for (const std::string& error : scripts_.Errors()) env_.notifier->Message(FromCp1251(error));
    ProposePeriod();
}

void TForm1::ProposePeriod() {
    const QDate today = QDate::currentDate();
    // Months are listed from index 0, so March (month 3) selects index 2.
    CB_M->setCurrentIndex(today.month() - 1);
    ME_Y->setText(QString::number(today.year()));
}

void TForm1::ShowStatus(const QString& text) {
    StatB->setText(text);
    // repaint draws the text at once, before the caller goes on, rather than at the next event
    // loop pass.
    StatB->repaint();
}

void TForm1::SpeedButton1Click() {
    P2->setVisible(false);
    SaveSet->setVisible(false);
    P1->setVisible(true);
}

// The fields are reloaded from settings_ each time the page opens, dropping unsaved edits; SaveSet
// waits for a new change.
void TForm1::SpeedButton2Click() {
    P1->setVisible(false);
    P2->setVisible(true);
    SaveSet->setVisible(true);
    SaveSet->setEnabled(false);
    LE1->setText(FromCp1251(settings_.DirectoryPath));
    LE2->setText(FromCp1251(settings_.ScriptDir));
    LE3->setText(FromCp1251(settings_.ResultDir));
    for (QLineEdit* e : {LE1, LE2, LE3}) ColourByExistence(e);
}

void TForm1::ColourByExistence(QLineEdit* edit) {
    const std::string text = ToCp1251(edit->text());
    bool exists;
    if (edit == LE1) {
        // The directory path is held without its extension: "C:/data/pred" is checked as
        // "C:/data/pred.dbf".
        exists = platform::IsRegularFile(platform::OsPath(text + ".dbf"));
    } else {
        std::error_code ec;
        // The error_code form keeps a bad path from throwing; an empty text counts as missing and
        // is coloured red.
        exists = !text.empty() && std::filesystem::is_directory(platform::OsPath(text), ec);
    }
    SetBase(edit, exists ? QColor(Qt::white) : QColor(Qt::red));
}

// Only settings_ and setting.ini change; the tree and catalogue loaded in FormCreate stay as they
// are.
void TForm1::SaveSetClick() {
    SaveSet->setEnabled(false);
    settings_.DirectoryPath = ToCp1251(LE1->text());
    settings_.ScriptDir = ToCp1251(LE2->text());
    settings_.ResultDir = ToCp1251(LE3->text());
    // Clearing the modified flags keeps FocusOut from enabling SaveSet again until the next edit.
    for (QLineEdit* e : {LE1, LE2, LE3}) e->setModified(false);
    if (!SaveSettings(FilePath("setting.ini"), settings_))
        env_.notifier->Message("Не удалось записать файл setting.ini");
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::Wheel) {
        // The scroll bar's change redraws the tree and repaints its image.
        if (mouseOverTree_) tree_->MouseWheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
        // Returning true over the tree stops the widget under the mouse from scrolling too;
        // elsewhere the wheel passes on unchanged.
        return mouseOverTree_;
    }
    // Leaving the tree returns the wheel to the other widgets.
    if (watched == TreeCanvas && type == QEvent::Leave) mouseOverTree_ = false;
    if (watched == E && type == QEvent::KeyRelease) EKeyUp();
    if (type == QEvent::FocusIn && (watched == LE1 || watched == LE2 || watched == LE3)) {
        SetBase(static_cast<QWidget*>(watched), kFocusColour);
    } else if (type == QEvent::FocusOut && (watched == LE1 || watched == LE2 || watched == LE3)) {
        auto* edit = static_cast<QLineEdit*>(watched);
        ColourByExistence(edit);
        if (edit->isModified()) SaveSet->setEnabled(true);
    } else if (type == QEvent::Enter) {
        if (watched == ME_Y) {
            ME_Y->setFocus();
            // Selects the two free digits after the literal "20", ready to be typed over.
            ME_Y->setSelection(2, 2);
        } else if (watched == TreeCanvas) {
            mouseOverTree_ = true;
            // The vertical bar takes the focus so that keys scroll the tree.
            SBY->setFocus();
        } else if (watched == CB_K || watched == CB_M || watched == E || watched == Epar || watched == LB) {
            static_cast<QWidget*>(watched)->setFocus();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::LBClick() {
    QListWidgetItem* item = LB->currentItem();
    // RunBtn is enabled only with a script chosen and no run going; FinishRun calls this again to
    // restore the controls.
    RunBtn->setEnabled(item != nullptr && !running_);
    if (item == nullptr) return;
    const TScript* s = scripts_.Find(item->data(Qt::UserRole).toByteArray().toStdString());
    if (s == nullptr) return;
    // A nonzero position in the header means the script takes that value, so its control is
    // enabled; zero disables it.
    Panel3->setEnabled(s->HasPred);
    CB_P->setEnabled(s->CountPredPos != 0);
    CB_M->setEnabled(s->MesPos != 0);
    ME_Y->setEnabled(s->YearPos != 0);
    CB_K->setEnabled(s->KvPos != 0);
    CB_XL->setEnabled(s->AllowExcel);
    CB_MSG->setEnabled(s->AllowMessage);
    M->setPlainText(FromCp1251(s->Description));
    // PlaceColumns gives the column places of this script; they travel to the run through the
    // hidden labels.
    const ColumnLabels labels = PlaceColumns(*s);
    L_WD->setText(FromCp1251(labels.WD));
    L_GOS->setText(FromCp1251(labels.GOS));
    L_REGION->setText(FromCp1251(labels.REGION));
    L_FS->setText(FromCp1251(labels.FS));
    L_Name->setText(FromCp1251(labels.Name));
    TreeCanvas->setVisible(s->HasPred);
}

void TForm1::RedrawTree() {
    if (tree_) tree_->Refresh();
    TreeCanvas->update();
}

std::vector<const PredRecord*> TForm1::CollectTicked() {
    VPArray leaves;
    tree_->CollectData(leaves);
    // Clearing invalidates the pointers returned by the previous call, so a result is usable only
    // until the next one.
    ticked_.clear();
    ticked_.reserve(leaves.size());  // the pointers below stay valid
    std::vector<const PredRecord*> out;
    for (void* d : leaves) {
        // A leaf without data stays as a null entry, so the count still includes it.
        if (d == nullptr) {
            out.push_back(nullptr);
            continue;
        }
        const TRec& r = *static_cast<const TRec*>(d);
        // The record's fields are copied, so the result does not point into the tree's own data.
        ticked_.push_back(PredRecord{r.EKOD, r.NAME_SOKR2, r.WD, r.GOS, r.KOD_OKRUG, r.FormGroup});
        out.push_back(&ticked_.back());
    }
    return out;
}

void TForm1::EKeyUp() {
    tree_->ApplyFilter(ToCp1251(E->text()));
    RedrawTree();
}

void TForm1::TreeCanvasDblClick() {
    tree_->ToggleSelected();
    // 255 marks the next left release as the end of this double click, handled in
    // TreeCanvasMouseUp.
    tag_ = 255;
    TreeCanvas->update();
}

void TForm1::TreeCanvasMouseUp(Qt::MouseButton button, int x, int y) {
    auto selectedGroup = [this]() -> TTreeDirSys* { return dynamic_cast<TTreeDirSys*>(tree_->Selected); };
    // The release ending a double click also sets every child of a selected group to state 1; a
    // middle release sets them to state 0.
    if (button == Qt::LeftButton && tag_ == 255) {
        tree_->MouseUp(x, y);
        if (TTreeDirSys* g = selectedGroup()) SetChildrenState(*g, 1);
        tree_->Refresh();
    } else if (button == Qt::LeftButton) {
        tree_->Click(x, y);
    } else if (button == Qt::RightButton) {
        // Setting a group here leaves its children as they are.
        PropagateDown = false;
        tree_->Click(x, y);
        // Restored at once, so every other click propagates again.
        PropagateDown = true;
    } else if (button == Qt::MiddleButton) {
        tree_->MouseUp(x, y);
        if (TTreeDirSys* g = selectedGroup()) SetChildrenState(*g, 0);
        tree_->Refresh();
    }
    // Each release clears the double-click mark, whatever the button.
    tag_ = 0;
    TreeCanvas->update();
}

void TForm1::ChooseScript(const QString& name) {
    // The match is against the shown, converted text; setCurrentItem emits currentRowChanged,
    // which runs LBClick, and no match leaves the choice as it was.
    const auto items = LB->findItems(name, Qt::MatchExactly);
    if (!items.isEmpty()) LB->setCurrentItem(items.front());
}

void TForm1::RunBtnClick() {
    QListWidgetItem* item = LB->currentItem();
    // An early return in any check below leaves running_ false and the window ready for another
    // try.
    if (item == nullptr || running_ || worker_ == nullptr) return;
    RunChoice c;
    c.ScriptName = item->data(Qt::UserRole).toByteArray().toStdString();
    const TScript* s = scripts_.Find(c.ScriptName);
    if (s == nullptr) return;
    c.Script = *s;
    if (s->HasPred) {
        c.Enterprises = env_.tickedEnterprises ? env_.tickedEnterprises() : CollectTicked();
        // Only an empty list stops here; a list of null entries still counts as non-empty.
        if (c.Enterprises.empty()) {
            ShowStatus(kStatusNoEnterprises);
            return;
        }
    }
    // The labels were set by LBClick for the chosen script, so they match c.Script.
    c.Labels = ColumnLabels{ToCp1251(L_WD->text()), ToCp1251(L_GOS->text()), ToCp1251(L_REGION->text()),
                            ToCp1251(L_FS->text()), ToCp1251(L_Name->text())};
    c.ScriptDir = settings_.ScriptDir;
    c.ResultDir = settings_.ResultDir;
    c.Debug = CB_DBG->isChecked();
    c.MonthIndex = CB_M->currentIndex();
    // Mask blanks become spaces: a year typed as "202" is shown as "202_" and passed as "202 ".
    c.YearText = ToCp1251(ME_Y->displayText().replace('_', ' '));
    c.KvIndex = CB_K->currentIndex();
    c.ExtraArgs = ToCp1251(Epar->text());
    CommandLine cmd = BuildCommandLine(c);
    if (!ScriptFileNameFits(cmd.Args[0])) {
        ShowStatus(frontends::kStatusQuoteInName);
        env_.notifier->Message(frontends::QuoteInNameText(FromCp1251(cmd.Args[0])));
        return;
    }
    // The count in the message includes null entries, as c.Enterprises does.
    if (!FitsCommandLine(ScriptChild(cmd))) {
        // The system would refuse to start it: say what to change instead.
        ShowStatus(frontends::kStatusTooLong);
        env_.notifier->Message(frontends::TooLongText(c.Enterprises.size()));
        return;
    }

    ShowStatus(kStatusRunning);
    // The environment may supply the date-time text; otherwise the current time is used.
    const std::string dateTime = env_.dateTime ? env_.dateTime() : platform::DateTimeToText(platform::Now());
    platform::AppendFile protocol;
    // The protocol line must be written before the child starts; an open or write failure stops
    // the run here.
    if (!protocol.Open(FilePath("protocol.log"), true) || !protocol.Write(ProtocolLine(dateTime, cmd.Protocol))) {
        // Nothing runs without its protocol line.
        env_.notifier->Message("Не удалось записать файл protocol.log");
        ShowStatus("Скрипт не выполнен: нет записи в protocol.log");
        return;
    }
    protocol.Close();

    // FinishRun reads the run's directives against this copy of the script.
    runScript_ = c.Script;
    running_ = true;
    // With LB and RunBtn disabled, a second run cannot start while running_ is set.
    LB->setEnabled(false);
    RunBtn->setEnabled(false);
    // The worker's end comes back to the window thread as a queued call.
    worker_->StartJob(std::move(cmd), [this] { QMetaObject::invokeMethod(this, [this] { FinishRun(); }, Qt::QueuedConnection); });
}

void TForm1::FinishRun() {
    // Returns when closeEvent has already stopped the run and cleared running_, or the worker has
    // no result yet.
    if (!running_ || !worker_->Done()) return;
    ChildResult result = worker_->TakeResult();
    running_ = false;
    // A question whether to stop the run is moot now; the window stays.
    env_.notifier->CancelQuestion();
    RunBtn->setEnabled(true);
    LB->setEnabled(true);
    // LBClick reapplies the script's enabling to the controls that were left as they were during
    // the run.
    LBClick();
    if (!result.Started) {
        ShowStatus(QString("Не удалось запустить программу %1").arg(QString::fromStdString(result.Program)));
    } else {
        ShowStatus(result.Failed ? frontends::kStatusFailed : kStatusFinished);
    }

    // result.log is replaced on every finished run, failed or not.
    std::ofstream log(FilePath("result.log"), std::ios::binary | std::ios::trunc);
    log << ResultLogText(result.Lines);
    log.close();
    // The stream's state after close covers both the write and the close.
    const QString logFailed = log ? QString() : QString("Не удалось записать файл result.log");
    if (result.Failed) {
        // What a failed run printed is not acted on: its workbooks may be
        // half written. Its own error comes first, whatever else failed.
        env_.notifier->Message(frontends::FailedRunText(FromCp1251(result.Failure), logFailed));
        return;
    }
    if (!logFailed.isEmpty()) {
        env_.notifier->Message(logFailed);
        return;
    }
    // The Excel and message check boxes decide which of the output's directives are acted on.
    const RunDirectives d = ReadDirectives(result.Lines, runScript_, CB_XL->isChecked(), CB_MSG->isChecked());
    for (const std::string& path : d.Workbooks) {
        // Paths arrive lower-cased: find the file as it is spelt on disk.
        if (!env_.openWorkbook || !env_.openWorkbook(platform::OsPath(path))) env_.notifier->Message("ERROR");
    }
    if (!d.Messages.empty()) env_.notifier->Message(FromCp1251(MessagesText(d)));
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (running_) {
        // Refusing keeps the window and the run; agreeing stops the worker, and clearing running_
        // makes a late queued FinishRun return at once.
        if (!env_.notifier->Ask("Скрипт ещё выполняется. Прервать его и закрыть окно?")) {
            event->ignore();
            return;
        }
        worker_->Stop();
        running_ = false;
    }
    event->accept();
}

}  // namespace picker
