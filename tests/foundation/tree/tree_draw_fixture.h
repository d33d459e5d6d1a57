// A drawable tree on a recording canvas, with scroll bars that fire their
// change event as the platform's do, and the tree error log captured.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/tree/tree_file.h"
#include "foundation/tree/tree_store.h"
#include "platform/canvas/recording_canvas.h"
#include "tree_test_util.h"

namespace treetest {

struct FiringScrollBar : TreeScrollBar {
    int32_t Position() const override { return position; }
    void SetPosition(int32_t p) override {
        if (p == position) return;
        position = p;
        if (handler) handler();
    }
    int32_t Max() const override { return max; }
    void SetMax(int32_t m) override { max = m; }
    void SetPage(int32_t p) override { page = p; }
    void SetOnChange(std::function<void()> h) override { handler = std::move(h); }
    int32_t position = 0, max = 0, page = 0;
    std::function<void()> handler;
};

struct DrawnTree {
    platform::RecordingCanvas canvas;
    FiringScrollBar sx, sy;
    int32_t height = 200, width = 120;
    std::vector<std::string> log;  // the error log's lines without its opening line
    TreePtr tree;

    explicit DrawnTree(const std::string& shape = "", const std::string& name = "R") {
        SetTreeErrorSink([this](const std::string& line) {
            if (line.rfind("# open in", 0) != 0) log.push_back(line);
        });
        tree.reset(new TTree(&canvas, &sx, &sy, name));
        tree->HeightRef = &height;
        tree->WidthRef = &width;
        Build(*tree, shape);
        canvas.Ops.clear();
    }
    ~DrawnTree() { SetTreeErrorSink(nullptr); }

    // Opens the tree and every group below it.
    void ExpandAll() { ExpandAll(*tree); }
    static void ExpandAll(TreeDir& g) {
        g.SetExpanded(true);
        for (TreeClass* c : g.Items)
            if (auto* sub = dynamic_cast<TreeDir*>(c)) ExpandAll(*sub);
    }
    std::vector<std::string> Redraw() {
        canvas.Ops.clear();
        tree->Refresh();
        return canvas.OpsOf("text");
    }
};

}  // namespace treetest
