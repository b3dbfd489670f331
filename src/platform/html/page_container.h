#pragma once

// The layout engine's window on the system: fonts and text measured and drawn with Qt, pictures
// and style sheets read through the container layer by their Windows paths, backgrounds, borders
// and list markers painted with QPainter. Only the page layout includes this header; nothing
// above the page component sees the engine.

#include "platform/html/page_look.h"

#include <litehtml.h>

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>

#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPainter;

class TPageContainer final : public litehtml::document_container {
public:
    TPageContainer(TPageFileReader reader, RPageLook look);
    ~TPageContainer();

    // The Windows path of the document; references are taken against it (or its <base>).
    void SetDocumentPath(std::string winPath);
    const std::string& DocumentPath() const { return m_documentPath; }
    void SetViewport(int width, int height);
    // The element names, classes and ids of the page being read: its sheets are cut down to them.
    void SetPageNames(QSet<QString> names) { m_pageNames = std::move(names); }
    // The painter of the draw under way; set_clip and the other calls without a device use it.
    void SetPainter(QPainter* painter) { m_painter = painter; }
    // While a sheet of paper is drawn: text is drawn only on the sheet its line begins on, so a
    // line beside a break is never on two sheets, not even clipped away in the text of a PDF.
    void SetTextBand(int top, int bottom) { m_bandTop = top, m_bandBottom = bottom; }
    void ClearTextBand() { m_bandTop = INT_MIN, m_bandBottom = INT_MAX; }

    const QString& Caption() const { return m_caption; }
    const QString& Cursor() const { return m_cursor; }
    const RPageLook& Look() const { return m_look; }
    void SetLook(const RPageLook& look) { m_look = look; }
    // The Windows path a reference of the page names, taken against baseUrl (UTF-8, as the engine
    // hands it) or the document.
    std::string ResolveReference(const char* reference, const char* baseUrl = nullptr) const;
    // The decoded picture of a path (null when it cannot be read or pictures are off); decoded
    // when first drawn, as a page's layout needs only the sizes its pictures' headers give.
    QImage Picture(const std::string& winPath);
    // The size of the picture of a path, read from its header; empty when there is none.
    QSize PictureSize(const std::string& winPath);
    QSize LastPictureSize() const { return m_lastPictureSize; }
    // The anchor clicked last (the raw href, UTF-8), taken once.
    std::optional<std::string> TakeClickedAnchor();

    // document_container
    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
                                   unsigned int decoration, litehtml::font_metrics* fm) override;
    void delete_font(litehtml::uint_ptr hFont) override;
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override;
    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                   litehtml::web_color color, const litehtml::position& pos) override;
    int pt_to_px(int pt) const override;
    int get_default_font_size() const override;
    const litehtml::tchar_t* get_default_font_name() const override;
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool redraw_on_ready) override;
    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) override;
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& draw_pos,
                      bool root) override;
    void set_caption(const litehtml::tchar_t* caption) override;
    void set_base_url(const litehtml::tchar_t* base_url) override;
    void link(const std::shared_ptr<litehtml::document>& doc, const litehtml::element::ptr& el) override;
    void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) override;
    void set_cursor(const litehtml::tchar_t* cursor) override;
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
    void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) override;
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& bdr_radius, bool valid_x,
                  bool valid_y) override;
    void del_clip() override;
    void get_client_rect(litehtml::position& client) const override;
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t* tag_name,
                                                      const litehtml::string_map& attributes,
                                                      const std::shared_ptr<litehtml::document>& doc) override;
    void get_media_features(litehtml::media_features& media) const override;
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;

    struct RFont {
        QFont Font;
        QFontMetrics Metrics;
        QFont Plain; // the font without its lines, which DrawText draws over the whole box
    };
    // Draws a run of text with its top-left at "at" and its lines (underline, strike, overline)
    // across width: the text's own lines would stop short of the box by the rounding of its
    // advance, leaving gaps between the words of an underlined link.
    static void DrawText(QPainter& painter, const RFont& font, QPoint at, int width, const QString& text);
    // The font behind an engine's font handle.
    const RFont* FontOf(litehtml::uint_ptr handle) const;

private:
    // A style sheet's text by its Windows path, read once per run; empty when unreadable.
    std::string SheetText(const std::string& winPath);

    TPageFileReader m_reader;
    RPageLook m_look;
    std::string m_defaultFontName; // UTF-8, for the engine
    std::string m_documentPath;
    std::string m_basePath;       // of a <base href>, else the document
    int m_viewportWidth = 0;
    int m_viewportHeight = 0;
    QPainter* m_painter = nullptr;
    int m_clipDepth = 0;
    int m_bandTop = INT_MIN;
    int m_bandBottom = INT_MAX;
    struct RPicture {
        QByteArray Bytes; // until it is decoded
        QImage Image;
        QSize Size;
        bool Decoded = false;
    };
    RPicture* PictureEntry(const std::string& winPath);
    QHash<QString, RPicture> m_pictures; // lower-cased Windows path -> the picture, null when unreadable

    QSize m_lastPictureSize;
    QSet<QString> m_importedSheets;
    QSet<QString> m_pageNames;    // of the document being read: a sheet imported twice is read once
    QString m_caption;
    QString m_cursor;
    std::optional<std::string> m_clickedAnchor;
};
