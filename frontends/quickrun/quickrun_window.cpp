/*
 * Builds the quickrun window and drives one run. The constructor lays out the controls, then
 * FormCreate loads the settings, the enterprise tree and the script list. Selecting a list entry
 * enables the run button. RunBtnClick builds and checks the command, runs the script on this
 * thread and hands the output to FinishRun, which writes result.log, reports failures and may open
 * the named workbook. The event filter sends every wheel turn to the tree and every key release in
 * the filter box to EKeyUp.
 */
#include "frontends/quickrun/quickrun_window.h"

#include <fstream>

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "foundation/tree/tree_store.h"
#include "frontends/common/cmd_runner.h"
#include "frontends/common/qt/notifier.h"
#include "frontends/common/qt/tree_image.h"
#include "platform/qt_canvas/qt_text.h"
#include "frontends/common/qt/window_parts.h"
#include "frontends/common/script_command.h"
#include "frontends/common/script_error_log.h"
#include "frontends/common/selectable_nodes.h"
#include "frontends/quickrun/command.h"
#include "frontends/quickrun/run_result.h"
#include "frontends/quickrun/script_list.h"
#include "platform/locale/codepage.h"

namespace quickrun {

namespace {

const char* const kStatusNoEnterprises = "Параметры не заданны!!!";
const char* const kStatusRunning = "Идет выполнение скрипта";
const char* const kStatusFinished = "Выполнение скрипта завершено";

// The program the status names when it is found neither beside this
// program nor in the current folder.
const char* const kScriptProgram = "script";

using frontends::Named;

}  // namespace

TForm1::TForm1(frontends::Notifier& Notifier, QWidget* Parent) : QMainWindow(Parent), Notifier_(Notifier) {
    setWindowTitle("Тальвеста");
    // BuildControls must come first, since FormCreate uses the canvas, scroll bars and list it
    // creates.
    BuildControls();
    FormCreate();
}

TForm1::~TForm1() {
    if (Tree_) Tree_->FreeAll();
}

void TForm1::BuildControls() {
    setFont(frontends::WindowFont());
    QHBoxLayout* top = frontends::CentralRow(*this);
    QWidget* central = centralWidget();

    // The left panel: scripts, the extra arguments, the run.
    auto* Panel2 = Named(new QWidget(central), "Panel2");
    auto* left = new QVBoxLayout(Panel2);
    left->setContentsMargins(2, 4, 2, 4);
    LB = Named(new QListWidget(Panel2), "LB");
    left->addWidget(LB, 1);
    CB2 = Named(new QCheckBox("Запустить без списка -->", Panel2), "CB2");
    left->addWidget(CB2);
    auto* parLabel = new QLabel("Дополнительные параметры:", Panel2);
    left->addWidget(parLabel);
    Epar = Named(new QLineEdit(Panel2), "Epar");
    parLabel->setBuddy(Epar);
    left->addWidget(Epar);
    auto* runRow = new QHBoxLayout;
    runRow->setSpacing(4);
    RunBtn = Named(new QPushButton("Выполнить", Panel2), "RunBtn");
    RunBtn->setFixedWidth(68);
    // Stays disabled until LBClick sees a selected entry.
    RunBtn->setEnabled(false);
    RunBtn->setAutoDefault(true);  // Enter runs, as Space does, when it has the focus
    runRow->addWidget(RunBtn);
    CB = Named(new QCheckBox("Открывать Excel по завершению", Panel2), "CB");
    CB->setChecked(true);
    runRow->addWidget(CB, 1);
    left->addLayout(runRow);
    // Wider where this face needs more; the window grows by as much, so the
    // tree keeps its width.
    const int grown = frontends::FitPanelToCaptions(Panel2, 277);
    top->addWidget(Panel2);

    // The rest: the tree with its scroll bars, the filter below.
    auto* Panel3 = Named(new QWidget(central), "Panel3");
    auto* right = new QVBoxLayout(Panel3);
    right->setContentsMargins(0, 4, 4, 4);
    auto* Panel1 = Named(new QWidget(Panel3), "Panel1");
    auto* grid = new QGridLayout(Panel1);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    TreeCanvas = Named(new frontends::TreeImage(Panel1), "TreeCanvas");
    TreeCanvas->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    SBX = Named(new QScrollBar(Qt::Horizontal, Panel1), "SBX");
    SBY = Named(new QScrollBar(Qt::Vertical, Panel1), "SBY");
    grid->addWidget(TreeCanvas, 0, 0);
    grid->addWidget(SBY, 0, 1);
    grid->addWidget(SBX, 1, 0);
    right->addWidget(Panel1, 1);
    auto* filterRow = new QHBoxLayout;
    auto* filterLabel = new QLabel("Фильтр:", Panel3);
    E = Named(new QLineEdit(Panel3), "E");
    filterLabel->setBuddy(E);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(E, 1);
    right->addLayout(filterRow);
    top->addWidget(Panel3, 1);

    StatB = Named(new QLabel(this), "StatB");
    StatB->setMinimumWidth(50);
    statusBar()->addWidget(StatB, 1);
    statusBar()->setSizeGripEnabled(false);

    connect(LB, &QListWidget::itemSelectionChanged, this, [this] { LBClick(); });
    connect(RunBtn, &QPushButton::clicked, this, [this] { RunBtnClick(); });
    // The wheel turns the tree wherever the mouse is; E also reports its
    // released keys.
    installEventFilter(this);
    // Only widgets that exist at this point get the filter; all controls are created above.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

    // 658 by 438 before the panel's growth is added.
    resize(658 + grown, 438);
}

void TForm1::FormCreate() {
    // Both bars must exist before the tree, which receives them at construction.
    ScrollX_ = std::make_unique<frontends::TreeBar>(SBX, TreeCanvas);
    ScrollY_ = std::make_unique<frontends::TreeBar>(SBY, TreeCanvas);
    Tree_ = std::make_unique<TTree>(&TreeCanvas->Canvas(), ScrollX_.get(), ScrollY_.get(), "%Time% - %Date%");
    UseEarlierTreeForm(*Tree_);
    Tree_->HeightRef = TreeCanvas->HeightRef();
    Tree_->WidthRef = TreeCanvas->WidthRef();
    // Every button acts alike: the mark or expander under the mouse.
    TreeCanvas->onMouseUp = [this](Qt::MouseButton, int x, int y) { Tree_->Click(x, y); };
    TreeCanvas->onDoubleClick = [this] { Tree_->ToggleSelected(); };
    TreeCanvas->onResized = [this] { Tree_->Refresh(); };
    TreeCanvas->PageWith(SBY);
    // Each finished draw schedules a repaint of the canvas widget.
    Tree_->OnAfterDraw = [this](TTree&) { TreeCanvas->update(); };
    std::string settingsProblem;
    Settings_ = frontends::LoadSettings("setting.ini", &settingsProblem);
    // A settings problem is reported, but loading goes on with what LoadSettings returned.
    if (!settingsProblem.empty()) frontends::MessageOnceUp(*this, Notifier_, platform::FromCp1251(settingsProblem));
    DirectoryProblems unread;
    Recs_ = LoadEnterpriseTree(*Tree_, Settings_.DirectoryPath, &unread);
    // A message is raised only when some records could not be read.
    if (unread.UnreadRecords > 0)
        frontends::MessageOnceUp(*this, Notifier_,
                                 platform::FromCp1251(DirectoryProblemsText(Settings_.DirectoryPath, unread)));
    LB->clear();
    for (const std::string& name : ListScripts(Settings_.ScriptDir)) {
        auto* item = new QListWidgetItem(platform::FromCp1251(name), LB);
        // The name's 1251 bytes are kept with the item, so RunBtnClick uses them unchanged instead
        // of converting the shown text back.
        item->setData(Qt::UserRole, QByteArray::fromStdString(name));
    }
    // Nothing is selected at start, so RunBtn stays disabled.
    LB->setCurrentRow(-1);
}

void TForm1::ShowStatus(const QString& Text) {
    StatB->setText(Text);
    // Repaints at once, because the run that may follow blocks the event loop.
    StatB->repaint();
}

// The chosen entry is the selected one: a list that gets the focus makes
// its first entry current without choosing it.
void TForm1::LBClick() { RunBtn->setEnabled(!LB->selectedItems().isEmpty()); }

void TForm1::ChooseScript(const QString& Name) {
    const QList<QListWidgetItem*> found = LB->findItems(Name, Qt::MatchExactly);
    // setCurrentItem also selects the item, which fires itemSelectionChanged and so enables
    // RunBtn; a name not in the list changes nothing.
    if (!found.isEmpty()) LB->setCurrentItem(found.front());
}

void TForm1::EKeyUp() {
    // Runs on every key release in E, so the tree follows the text as it is typed.
    Tree_->ApplyFilter(platform::ToCp1251(E->text()));
    Tree_->Refresh();
}

void TForm1::RunBtnClick() {
    const QListWidgetItem* item = LB->selectedItems().value(0);
    // main's screenshot mode also calls this directly, so the selection is checked here again.
    if (item == nullptr) return;
    RunChoice choice;
    choice.ScriptDir = Settings_.ScriptDir;
    choice.ResultDir = Settings_.ResultDir;
    choice.Entry = item->data(Qt::UserRole).toByteArray().toStdString();
    choice.ExtraArgs = platform::ToCp1251(Epar->text());
    choice.WithoutList = CB2->isChecked();
    if (!choice.WithoutList) {
        VPArray ticked;
        Tree_->CollectData(ticked);
        // When the list is in use but nothing is ticked, the status says so and nothing runs.
        if (ticked.empty()) {
            ShowStatus(kStatusNoEnterprises);
            return;
        }
        // The tree's collected data pointers are read as TRec records.
        for (void* p : ticked) choice.Enterprises.push_back(static_cast<const TRec*>(p));
    }
    const ChildCommand cmd = BuildCommand(ScriptCommand(false), choice);
    // Args[1] is the script file, the first argument BuildCommand adds after the program.
    if (!ScriptFileNameFits(cmd.Args[1])) {
        ShowStatus(frontends::kStatusQuoteInName);
        Notifier_.Message(frontends::QuoteInNameText(platform::FromCp1251(cmd.Args[1])));
        return;
    }
    // The name check comes first, so a quote in the name is reported even when the line is also
    // too long.
    if (!FitsCommandLine(cmd)) {
        ShowStatus(frontends::kStatusTooLong);
        Notifier_.Message(frontends::TooLongText(choice.Enterprises.size()));
        return;
    }

    ShowStatus(kStatusRunning);
    // Handles pending events once, so the window is current before it freezes.
    QApplication::processEvents();
    // On this thread: the window is frozen until the child has ended.
    Ars lines;
    const ScriptRun run = RunScriptCaptured(cmd, lines);
    // Output is split into pieces only when the child started, otherwise FinishRun gets none; an
    // empty program name is reported as "script".
    FinishRun(run.End.Started ? OutputPieces(JoinStrings(lines, "\r\n")) : Ars{}, run.End,
              cmd.Args[0].empty() ? kScriptProgram : cmd.Args[0], run.Failure);
}

void TForm1::FinishRun(const Ars& Pieces, const ChildEnd& End, const std::string& Program,
                       const std::string& Failure) {
    // The status is set first: start failure, run failure or plain finish.
    if (!End.Started)
        ShowStatus(QString("Не удалось запустить программу %1").arg(QString::fromStdString(Program)));
    else
        ShowStatus(End.Failed() ? frontends::kStatusFailed : kStatusFinished);
    // result.log in the current folder is replaced on every run, even when the program did not
    // start.
    std::ofstream log("result.log", std::ios::binary | std::ios::trunc);
    log << ResultLogText(Pieces);
    // The stream state after flush tells whether writing succeeded; the text is kept for the
    // messages below.
    const QString logFailed = log.flush() ? QString() : QString("Не удалось записать result.log");
    log.close();
    if (End.Failed()) {
        // A failed run's workbook is not opened: it may be half written.
        // Its own error comes first, whatever else failed.
        Notifier_.Message(frontends::FailedRunText(platform::FromCp1251(Failure), logFailed));
        return;
    }
    if (!logFailed.isEmpty()) {
        Notifier_.Message(logFailed);
        return;
    }
    // Nothing is opened when the box is unticked or the child never started.
    if (!CB->isChecked() || !End.Started) return;
    const std::string line = WorkbookLine(Pieces);
    const std::string workbook = ExistingWorkbook(line);
    if (workbook.empty()) {
        // Tells a run that named no workbook apart from one whose named file is missing.
        ShowStatus(line.empty() ? QString("Выполнение скрипта завершено; книга не названа")
                                : QString("Выполнение скрипта завершено; нет файла книги %1").arg(platform::FromCp1251(line)));
        return;
    }
    std::string workbook1251;
    // Passed in 1251 when the path converts, else as is, and quoted so that spaces stay within one
    // argument.
    if (!platform::Utf8ToCp1251(workbook, workbook1251)) workbook1251 = workbook;
    if (!RunApplication("Excel.exe", "\"" + workbook1251 + "\"")) Notifier_.Message("ERROR");
}

bool TForm1::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::Wheel) {
        Tree_->MouseWheel(static_cast<QWheelEvent*>(Event)->angleDelta().y());
        // Returning true consumes the wheel, so no other widget scrolls by it.
        return true;
    }
    // The key release still goes on to normal handling afterwards.
    if (Watched == E && Event->type() == QEvent::KeyRelease) EKeyUp();
    return QMainWindow::eventFilter(Watched, Event);
}

}  // namespace quickrun
