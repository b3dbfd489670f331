#include "app/main_form.h"
#include "app/program.h"
#include "viewer/html_frame.h"
#include "viewer/tree_views.h"

#include <memory>

int main(int argc, char** argv)
{
    // The page viewers, made only when the screen description has HTML areas.
    AddComponentFactory([](TMainForm& form, TComponents& components) {
        if (form.Desc.HtmlList.empty()) return;
        auto frame = std::make_unique<THtmlFrame>(form);
        frame->SetupHtmlAreas(form.Desc.HtmlList);
        components.HtmlFrame = std::move(frame);
    });
    // The content trees, after the page viewers they open pages in.
    AddComponentFactory(BuildTreeViews);
    return RunViewer(argc, argv);
}
