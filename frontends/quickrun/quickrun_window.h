// The window: the script list, the extra-arguments line, the enterprise
// tree, and a run of the chosen script on the window's own thread (the
// window does not respond until the script has ended).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QString>

#include "frontends/common/cmd_runner.h"
#include "frontends/common/enterprise_tree.h"
#include "frontends/common/settings.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;
class TTree;

namespace frontends {
class Notifier;
class TreeBar;
class TreeImage;
}

namespace quickrun {

// The window reads "setting.ini" and writes "result.log" in the current
// folder. Every message box goes through Notifier, which must outlive the
// window.
class TForm1 : public QMainWindow {
public:
    explicit TForm1(frontends::Notifier& Notifier, QWidget* Parent = nullptr);
    ~TForm1() override;

    const frontends::Settings& CurrentSettings() const { return Settings_; }
    TTree& Tree() { return *Tree_; }
    const std::vector<TRec>& Recs() const { return Recs_; }

    // The handlers of the window, by the names of its design.
    void LBClick();
    // Chooses the list entry of that name, as a click would.
    void ChooseScript(const QString& Name);
    void RunBtnClick();
    void EKeyUp();
    void ShowStatus(const QString& Text);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildControls();
    void FormCreate();
    // What a finished run leaves: "result.log", and the workbook opened
    // or, when the run failed, its error shown (FAILURE, 1251).
    void FinishRun(const std::vector<std::string>& Pieces, const ChildEnd& End, const std::string& Program,
                   const std::string& Failure);

    frontends::Notifier& Notifier_;
    frontends::Settings Settings_;
    std::unique_ptr<TTree> Tree_;
    std::vector<TRec> Recs_;
    std::unique_ptr<frontends::TreeBar> ScrollX_;
    std::unique_ptr<frontends::TreeBar> ScrollY_;

    QListWidget* LB = nullptr;
    QCheckBox* CB2 = nullptr;
    QLineEdit* Epar = nullptr;
    QPushButton* RunBtn = nullptr;
    QCheckBox* CB = nullptr;
    frontends::TreeImage* TreeCanvas = nullptr;
    QScrollBar* SBX = nullptr;
    QScrollBar* SBY = nullptr;
    QLineEdit* E = nullptr;
    QLabel* StatB = nullptr;
};

}  // namespace quickrun
