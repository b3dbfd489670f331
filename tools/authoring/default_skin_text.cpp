// The default skin's coded texts: the screen description and the dialog description that a made
// manual gets when its source brings none of its own, written here as UTF-8 and handed out in the
// manual's Windows-1251 with CR LF line ends.

#include "authoring/default_skin_text.h"

#include "data/text.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace {

// The tool's texts are UTF-8 literals; the manual's are Windows-1251.
std::string W(std::string_view utf8)
{
    auto converted = Utf8ToCp1251(utf8);
    if (!converted) throw std::logic_error("a text of the default skin is not Windows-1251");
    return *converted;
}

// Lines end in CR LF in the coded files.
std::string WithCrLf(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += "\r\n";
        else out += c;
    }
    return out;
}

} // namespace

std::string DefaultDialogText()
{
    return W(WithCrLf(R"(; Окно сообщений и поиска: 1 — сообщение, 2 — поиск, 3 и 4 — сообщения о принтере.
1 _picture=dlg_msg_bg.bmp
1 _text vx=66 vy=52 vw=344 font=dejavu sans; size=9 style=bold; color=228,231,235
    value=;
1 _button vx=138 vy=96 align=middle;
    fn1=dlg_ok_up.bmp; fn2=dlg_ok_mv.bmp; fn3=dlg_ok_dn.bmp;
    go=yes
    hint=Закрыть сообщение;
    wav=no
1 _button vx=334 vy=4 align=right;
    fn1=dlg_x_up.bmp; fn2=dlg_x_mv.bmp; fn3=dlg_x_dn.bmp;
    go=no
    hint=Закрыть;
    wav=no
2 _picture=dlg_find_bg.bmp
2 _text vx=14 vy=40 vw=66 font=dejavu sans; size=9 style=; color=228,231,235
    value=;
2 _button vx=300 vy=31 align=left;
    fn1=dlg_find_up.bmp; fn2=dlg_find_mv.bmp; fn3=dlg_find_dn.bmp;
    go=findnext1
    hint=Найти;
    wav=no
2 _button vx=374 vy=4 align=right;
    fn1=dlg_x_up.bmp; fn2=dlg_x_mv.bmp; fn3=dlg_x_dn.bmp;
    go=no
    hint=Закрыть окно поиска;
    wav=no
2 switchgrp vx=12 vy=88
    fn1=dlg_radio_up.bmp; fn2=dlg_radio_mu.bmp; fn3=dlg_radio_md.bmp; fn4=dlg_radio_dn.bmp;
    textcaptionup=В странице; textcaptiondn=В странице;
    texttx=22 textty=3 textbx=98 textby=18
    textfontname=dejavu sans; textfontsize=8
    textfontstyleup=bold; textfontstylemvup=bold; textfontstylemvdn=bold; textfontstyledn=bold;
    textfontcolorup=200,206,214 textfontcolormvup=255,200,110 textfontcolormvdn=255,200,110 textfontcolordn=255,255,255
    state=off
    store=on
    group=1
    go=findtxtlimit
    hint=Искать в показанной странице, шаг за шагом;
    wav=no
2 switchgrp vx=124 vy=88
    fn1=dlg_radiow_up.bmp; fn2=dlg_radiow_mu.bmp; fn3=dlg_radiow_md.bmp; fn4=dlg_radiow_dn.bmp;
    textcaptionup=Во всех страницах; textcaptiondn=Во всех страницах;
    texttx=22 textty=3 textbx=125 textby=18
    textfontname=dejavu sans; textfontsize=8
    textfontstyleup=bold; textfontstylemvup=bold; textfontstylemvdn=bold; textfontstyledn=bold;
    textfontcolorup=200,206,214 textfontcolormvup=255,200,110 textfontcolormvdn=255,200,110 textfontcolordn=255,255,255
    state=on
    store=on
    group=1
    go=findtxtall
    hint=Искать во всех страницах и показать список;
    wav=no
2 switchgrp vx=268 vy=88
    fn1=dlg_radio_up.bmp; fn2=dlg_radio_mu.bmp; fn3=dlg_radio_md.bmp; fn4=dlg_radio_dn.bmp;
    textcaptionup=В оглавлении; textcaptiondn=В оглавлении;
    texttx=22 textty=3 textbx=98 textby=18
    textfontname=dejavu sans; textfontsize=8
    textfontstyleup=bold; textfontstylemvup=bold; textfontstylemvdn=bold; textfontstyledn=bold;
    textfontcolorup=200,206,214 textfontcolormvup=255,200,110 textfontcolormvdn=255,200,110 textfontcolordn=255,255,255
    state=off
    store=on
    group=1
    go=findtxtcontents
    hint=Искать в названиях разделов оглавления;
    wav=no
3 _picture=dlg_prn1_bg.bmp
3 _text vx=66 vy=52 vw=344 font=dejavu sans; size=9 style=bold; color=228,231,235
    value=Принтер не установлен;
3 _button vx=138 vy=96 align=middle;
    fn1=dlg_ok_up.bmp; fn2=dlg_ok_mv.bmp; fn3=dlg_ok_dn.bmp;
    go=yes
    hint=Закрыть сообщение;
    wav=no
4 _picture=dlg_prn2_bg.bmp
4 _text vx=66 vy=52 vw=344 font=dejavu sans; size=9 style=bold; color=228,231,235
    value=Принтер по умолчанию недоступен;
4 _button vx=138 vy=96 align=middle;
    fn1=dlg_ok_up.bmp; fn2=dlg_ok_mv.bmp; fn3=dlg_ok_dn.bmp;
    go=yes
    hint=Закрыть сообщение;
    wav=no
)"));
}

std::string DefaultStructText(const std::string& title, const std::string& startPage)
{
    // A caption of the style every toolbar plate shares.
    auto plate = [](int screen, int x, int y, const char* pic, const char* caption, int bx, const char* go,
                    const char* hint) {
        std::string s = std::to_string(screen) + " button vx=" + std::to_string(x) + " vy=" + std::to_string(y) +
                        "\n    fn1=" + pic + "_up.bmp; fn2=" + pic + "_mv.bmp; fn3=" + pic + "_dn.bmp;\n";
        if (*caption)
            s += std::string("    textcaption=") + caption + "; texttx=24 textty=5 textbx=" + std::to_string(bx) +
                 " textby=21\n"
                 "    textfontname=dejavu sans; textfontsize=8\n"
                 "    textfontstyleup=bold; textfontstylemv=bold; textfontstyledn=bold;\n"
                 "    textfontcolorup=228,231,235 textfontcolormv=255,200,110 textfontcolordn=255,255,255\n";
        s += std::string("    go=") + go + "\n    hint=" + hint + ";\n    wav=no\n";
        return s;
    };
    const std::string startU = Cp1251ToUtf8(startPage);
    const std::string start = "screen2=" + startU;
    const std::string contents = "html2=" + startU;
    std::string s;
    s += "; Описание экранов руководства: 1 — титульный экран, 2 — чтение.\n";
    s += "title=" + Cp1251ToUtf8(title) + "\n";
    s += "icon=icon.ico\n";
    s += "vertexmain=[729,0; 733,1; 737,3; 739,7; 740,11; 740,549; 739,553; 737,557; 733,559; 729,560; 11,560; "
         "7,559; 3,557; 1,553; 0,549; 0,11; 1,7; 3,3; 7,1; 11,0]\n";
    s += "minimize vx=682 vy=5\n    fn1=win_min_up.bmp; fn2=win_min_mv.bmp; fn3=win_min_dn.bmp;\n"
         "    hint=Свернуть окно;\n    wav=no\n";
    s += "close vx=710 vy=5\n    fn1=win_x_up.bmp; fn2=win_x_mv.bmp; fn3=win_x_dn.bmp;\n"
         "    hint=Завершить работу;\n    wav=no\n";
    s += "1 button vx=31 vy=436\n    fn1=big_book_up.bmp; fn2=big_book_mv.bmp; fn3=big_book_dn.bmp;\n"
         "    textcaption=Руководство; texttx=52 textty=11 textbx=166 textby=32\n"
         "    textfontname=dejavu sans; textfontsize=11\n"
         "    textfontstyleup=bold; textfontstylemv=bold; textfontstyledn=bold;\n"
         "    textfontcolorup=228,231,235 textfontcolormv=255,200,110 textfontcolordn=255,255,255\n"
         "    go=" + start + "\n    hint=Открыть руководство;\n    wav=no\n";
    s += plate(1, 31, 486, "tb_options", "Настройки", 88, "options", "Подсказки, шрифты и другие настройки");
    s += plate(1, 126, 486, "tb_exit", "Выход", 66, "exit", "Завершить работу");
    s += "1 _text vx=300 vy=520 vw=710 font=dejavu sans; size=8 style=bold; color=240,160,48\n"
         "    value=;\n    ident=statusline; number=10\n";
    s += "1 _screen=scr1_bg.bmp\n";
    s += plate(2, 33, 32, "tb_back", "Назад", 62, "back", "К предыдущей странице");
    s += plate(2, 98, 32, "tb_drop", "", 0, "historyback", "Список пройденных страниц");
    s += plate(2, 118, 32, "tb_forward", "Вперёд", 70, "forward", "К следующей странице");
    s += plate(2, 191, 32, "tb_drop", "", 0, "historyforward", "Список страниц впереди");
    s += plate(2, 217, 32, "tb_prev", "Предыдущая", 104, "prevchapter", "Предыдущая глава");
    s += plate(2, 328, 32, "tb_next", "Следующая", 96, "nextchapter", "Следующая глава");
    s += plate(2, 431, 32, "tb_top", "В начало", 79, "tophtml", "К началу страницы");
    s += plate(2, 517, 32, "tb_contents", "Содержание", 100, contents.c_str(), "Первая страница руководства");
    s += "2 switchone vx=33 vy=61\n"
         "    fn1=sw_tree_up.bmp; fn2=sw_tree_mu.bmp; fn3=sw_tree_md.bmp; fn4=sw_tree_dn.bmp;\n"
         "    textcaptionup=Оглавление; textcaptiondn=Оглавление;\n"
         "    texttxup=24 texttyup=5 textbxup=94 textbyup=21\n"
         "    texttxdn=24 texttydn=5 textbxdn=94 textbydn=21\n"
         "    textfontname=dejavu sans; textfontsize=8\n"
         "    textfontstyleup=bold; textfontstylemvup=bold; textfontstylemvdn=bold; textfontstyledn=bold;\n"
         "    textfontcolorup=228,231,235 textfontcolormvup=255,200,110 textfontcolormvdn=255,200,110 "
         "textfontcolordn=255,255,255\n"
         "    state=on\n    store=on\n    goup=offtree\n    godown=ontree\n"
         "    hint=Показать или скрыть оглавление;\n    wav=no\n";
    // The word tree1 shows the tree of tree2.cfs and tree2 that of tree1.cfs.
    auto tab = [](int x, const char* pic, const char* caption, int bx, const char* state, const char* go,
                  const char* hint) {
        return std::string("2 switchgrp vx=") + std::to_string(x) + " vy=61\n    fn1=" + pic + "_up.bmp; fn2=" + pic +
               "_mu.bmp; fn3=" + pic + "_md.bmp; fn4=" + pic + "_dn.bmp;\n    textcaptionup=" + caption +
               "; textcaptiondn=" + caption + ";\n    texttx=10 textty=5 textbx=" + std::to_string(bx) +
               " textby=21\n"
               "    textfontname=dejavu sans; textfontsize=8\n"
               "    textfontstyleup=bold; textfontstylemvup=bold; textfontstylemvdn=bold; textfontstyledn=bold;\n"
               "    textfontcolorup=228,231,235 textfontcolormvup=255,200,110 textfontcolormvdn=24,27,32 "
               "textfontcolordn=24,27,32\n    state=" + state + "\n    store=on\n    group=1\n    go=" + go +
               "\n    hint=" + hint + ";\n    wav=no\n";
    };
    s += tab(134, "sw_tab1", "По разделам", 87, "on", "tree2", "Оглавление по разделам");
    s += tab(224, "sw_tab2", "По алфавиту", 88, "off", "tree1", "Страницы по алфавиту");
    s += plate(2, 325, 61, "tb_fav", "Избранное", 89, "showfavorite", "Избранные места руководства");
    s += plate(2, 421, 61, "tb_favadd", "Добавить", 82, "addtofavorite", "Добавить страницу в избранное");
    s += plate(2, 510, 61, "tb_favdel", "Удалить", 75, "deletefromfavorite", "Удалить место из избранного");
    s += plate(2, 4, 96, "ic_home", "", 0, "1", "Титульный экран");
    s += plate(2, 4, 126, "ic_gear", "", 0, "options", "Настройки");
    s += plate(2, 33, 519, "tb_print", "Печать", 67, "printhtml", "Печать страницы");
    s += plate(2, 107, 519, "tb_search", "Поиск", 63, "findnext", "Поиск по руководству");
    s += plate(2, 177, 519, "tb_exit", "Выход", 66, "exit", "Завершить работу");
    s += "2 _html vx=33 vy=90 vw=706 vh=511\n    fn=" + startU + ";\n    number=2\n";
    s += "2 _findtxt vx=70 vy=34 vw=290 vh=54\n    frame=main;\n    nofiles=[]\n    number=1\n"
         "    hint=Слово или фраза для поиска;\n";
    s += "2 _text vx=190 vy=7 vw=670 font=dejavu sans; size=8 style=bold; color=240,160,48\n"
         "    value=;\n    ident=pagename; number=1\n";
    s += "2 _text vx=494 vy=524 vw=700 font=dejavu sans; size=8 style=bold; color=255,200,110\n"
         "    value=Готово;\n    ident=statusline; number=11\n";
    s += "2 _text vx=33 vy=58 vw=330 font=dejavu sans; size=8 style=italic; color=255,200,110\n"
         "    value=;\n    ident=statusline; number=1000\n";
    auto popup = [](const char* type, const char* captions, const char* gos, const char* style) {
        return std::string("2 _popup xfon=-1 yfon=-1\n    fnfon=pop_bg.bmp;\n    xbtn=6 ybtn=6\n"
                           "    fnbtnup=[pop_item_up.bmp]\n    fnbtnmove=[pop_item_mv.bmp]\n"
                           "    fnbtndown=[pop_item_dn.bmp]\n"
                           "    fontup=dejavu sans; sizeup=8 styleup=") + style +
               "; colorup=228,231,235\n    fontmv=dejavu sans; sizemv=8 stylemv=bold; colormv=24,27,32\n"
               "    caption=[" + captions + "]\n    go=[" + gos + "]\n    parent=main;\n    type=" + type +
               "\n    vertex=[]\n";
    };
    s += popup("historyback", "", "", "");
    s += popup("historyforward", "", "", "");
    s += popup("favorite", "", "", "italic");
    s += popup("contexthtml", "Копировать выделенное; Выделить всё; Добавить в избранное; Печать страницы…",
               "copyclipboardhtml; selectallhtml; addtofavorite; printhtml", "");
    s += "2 _screen=scr2_bg.bmp\n";
    return W(WithCrLf(s));
}
