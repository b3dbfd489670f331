#include "app/program.h"
#include "components/components.h"
#include "viewer/html_frame.h"
#include "viewer/tree_views.h"

int main(int argc, char** argv)
{
    // The page viewers, made only when the screen description has HTML areas.
    AddComponentFactory(BuildHtmlFrame);
    // The content trees, after the page viewers they open pages in.
    AddComponentFactory(BuildTreeViews);
    return RunViewer(argc, argv);
}
