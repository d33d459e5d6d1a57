// The main window: the control page (scripts, period, enterprises, run)
// and the settings page, the status bar, and the run of a script.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>

#include "frontends/common/enterprise_tree.h"
#include "frontends/common/settings.h"
#include "frontends/picker/command_line.h"
#include "frontends/picker/script_catalogue.h"
#include "frontends/picker/script_thread.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QToolButton;
class QWidget;

namespace frontends {
class Notifier;
class TreeBar;
class TreeImage;
}

namespace picker {

// What the window needs from outside; tests give fakes.
struct PickerEnvironment {
    frontends::Notifier* notifier = nullptr;
    ChildRunner* runner = nullptr;
    // The folder of "setting.ini", "protocol.log" and "result.log" (an
    // operating-system path); empty for the current folder.
    std::string folder;
    // Opens a workbook (an operating-system path); false when it fails.
    std::function<bool(const std::string& osPath)> openWorkbook;
    // The date-time text of the protocol line.
    std::function<std::string()> dateTime;
    // Reads a script's header while the catalogue is built.
    HeaderReader readHeader = ReadHeaderFile;
    // The ticked enterprises, in the order collected; without it, the
    // ticked leaves of the window's tree.
    std::function<std::vector<const PredRecord*>()> tickedEnterprises;
};

class TForm1 : public QMainWindow {
public:
    explicit TForm1(PickerEnvironment env, QWidget* parent = nullptr);
    ~TForm1() override;

    const frontends::Settings& CurrentSettings() const { return settings_; }
    const ScriptCatalogue& Scripts() const { return scripts_; }
    bool Running() const { return running_; }
    TTree& Tree() { return *tree_; }
    const std::vector<TRec>& Recs() const { return recs_; }

    // The handlers of the window, by the names the window's design gives.
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SaveSetClick();
    void LBClick();
    void RunBtnClick();
    void ShowStatus(const QString& text);
    void TreeCanvasMouseUp(Qt::MouseButton button, int x, int y);
    void TreeCanvasDblClick();
    void EKeyUp();
    // Chooses the script of that name in the list, as a click would.
    void ChooseScript(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void FormCreate();
    void ProposePeriod();
    void FinishRun();
    void ColourByExistence(QLineEdit* edit);
    std::vector<const PredRecord*> CollectTicked();
    void RedrawTree();
    std::string FilePath(const char* name) const;

    PickerEnvironment env_;
    frontends::Settings settings_;
    ScriptCatalogue scripts_;
    std::unique_ptr<TScriptThread> worker_;
    bool running_ = false;
    bool mouseOverTree_ = false;
    int tag_ = 0;  // 255: the release that ends a double click is pending
    std::unique_ptr<frontends::TreeBar> barX_, barY_;
    std::unique_ptr<TTree> tree_;
    std::vector<TRec> recs_;
    std::vector<PredRecord> ticked_;
    TScript runScript_;

    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QPushButton* SaveSet = nullptr;
    QWidget* P1 = nullptr;
    QWidget* P2 = nullptr;
    QCheckBox* CB_DBG = nullptr;
    QListWidget* LB = nullptr;
    QLineEdit* Epar = nullptr;
    QPushButton* RunBtn = nullptr;
    QComboBox* CB_M = nullptr;
    QLineEdit* ME_Y = nullptr;
    QComboBox* CB_K = nullptr;
    QCheckBox* CB_P = nullptr;
    QCheckBox* CB_MSG = nullptr;
    QCheckBox* CB_XL = nullptr;
    QWidget* Panel3 = nullptr;
    frontends::TreeImage* TreeCanvas = nullptr;
    QScrollBar* SBX = nullptr;
    QScrollBar* SBY = nullptr;
    QLineEdit* E = nullptr;
    QLabel* L_WD = nullptr;
    QLabel* L_GOS = nullptr;
    QLabel* L_REGION = nullptr;
    QLabel* L_FS = nullptr;
    QLabel* L_Name = nullptr;
    QPlainTextEdit* M = nullptr;
    QLineEdit* LE1 = nullptr;
    QLineEdit* LE2 = nullptr;
    QLineEdit* LE3 = nullptr;
    QLabel* StatB = nullptr;
};

}  // namespace picker
