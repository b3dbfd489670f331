#pragma once

// The content trees of a manual made from a folder of pages: read from the nested lists of a
// contents page or from a sitemap file of the help-project form, or built from the folders, and
// written as the lines of tree1.cfs and tree2.cfs. All text is Windows-1251.

#include <string>
#include <vector>

// One tree entry: its depth (0 at the top), its page relative to the html folder with "/"
// between pieces ("engine/pistons.htm#rings") and its caption.
struct RTreeEntry {
    int depth = 0;
    std::string page;
    std::string caption;
};

// The links of the nested lists (<ul>, <ol>, <dl>) of a page, in order, each as deep as its list
// stands in the others. folder: the page's own folder below the html folder ("" or "a/b/"), against
// which its links are resolved. Links outside every list, to other sites or climbing out of the
// html folder are left out.
std::vector<RTreeEntry> TreeFromLists(const std::string& html, const std::string& folder);

// The entries of a sitemap (<object type="text/sitemap"> with the "Name" and "Local" params in
// nested lists), resolved against the sitemap's folder like TreeFromLists.
std::vector<RTreeEntry> TreeFromSitemap(const std::string& sitemap, const std::string& folder);

// A page found in the folder of pages: its path below the html folder and its title.
struct RTitledPage {
    std::string path;
    std::string title;
};

// The folder structure: each folder an entry (its index page, else its first page, under the
// folder's name) with its pages and folders below it; pages in byte order of their paths.
std::vector<RTreeEntry> TreeFromFolders(const std::vector<RTitledPage>& pages);

// Every page once at the top level, in alphabetical order of the titles (letter case aside,
// ё after е), equal titles in the order of their paths.
std::vector<RTreeEntry> AlphabeticalTree(const std::vector<RTitledPage>& pages);

// The lines of a tree file: tabs for the depth, then "html\<page>;<caption>", the page's "/"
// written "\"; ";" and line breaks in a caption become "," and spaces.
std::vector<std::string> TreeLines(const std::vector<RTreeEntry>& entries);

// Character and entity references of the few kinds pages use in captions and titles, in
// Windows-1251 ("?" for a character the code page lacks); runs of blanks become one space.
std::string PlainText(const std::string& html);
