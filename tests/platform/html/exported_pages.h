#pragma once

// Pages as manuals really ship them, exported from a help system (XHTML with a long sheet, a dark
// navigation band, a title page with a background picture, headings with bottom borders, bordered
// figures, floated pictures, note boxes, nested lists) and from a word processor (Windows-1251, a
// style element in a comment, tables used as note boxes, a picture wider than the page). The
// files are named by their path below the manual's data root.

#include "packed_manual.h"

#include "data/text.h"

#include <map>
#include <string>

inline std::map<std::string, std::string> ExportedHelpPages()
{
    std::map<std::string, std::string> files;
    files["help/css/help.css"] = R"css(/*
 * The sheet of the exported help. Generated; do not edit by hand.
 * Sections: body, navigation, titles, figures, notes, lists, print.
 */
@charset "utf-8";

/* ---- body ---------------------------------------------------------- */
body {
    font-family: "DejaVu Sans", Verdana, Arial, sans-serif;
    font-size: 13px;
    color: #1a1a1a;
    background-color: #ffffff;
    margin: 0;
}
div.chapter, div.sect1 { padding: 0 16px; }

/* ---- navigation band ---------------------------------------------- */
div.navheader {
    background-color: #2e3436;   /* dark, the title in white over it */
    color: #ffffff;
    padding: 6px 12px;
}
div.navheader table { width: 100%; border-spacing: 0; }
div.navheader th { font-size: 15px; font-weight: bold; color: #ffffff; }
div.navheader a:link, div.navheader a:visited { color: #fcaf3e; text-decoration: none; }
div.navheader hr { display: none; }

/* ---- titles --------------------------------------------------------- */
h2.title {
    font-size: 20px;
    border-bottom: 3px solid #729fcf;
    padding-bottom: 4px;
    margin: 16px 0 10px 0;
}
h3.title { font-size: 16px; border-bottom: 1px solid #babdb6; }

/* ---- figures ---------------------------------------------------------- */
div.figure {
    border: 2px solid #888a85;
    padding: 8px;
    margin: 12px 40px;
    background-color: #f3f3f0;
}
div.figure p.title { margin: 0 0 6px 0; font-style: italic; }
img.float-right { float: right; margin: 0 0 8px 12px; }

/* ---- notes ---------------------------------------------------------- */
div.note, div.warning {
    border-left: 6px solid #c4a000;
    background: #fce94f url(../images/note-bg.png) no-repeat right top;
    padding: 6px 10px;
    margin: 12px 0;
}
div.warning { border-left-color: #cc0000; background-color: #f9d7d7; }

/* ---- lists ---------------------------------------------------------- */
ul.itemizedlist { list-style-type: square; }
ul ul { list-style-type: circle; }
ol.orderedlist li { margin-bottom: 2px; }

/* ---- print ---------------------------------------------------------- */
@media print {
    div.navheader { display: none; }
    a[href]:after { content: " (" attr(href) ")"; }
}
)css";
    files["help/images/caliper.png"] = PictureBytes(QColor(0x34, 0x65, 0xa4), 160, 90);
    files["help/images/wheel.png"] = PictureBytes(QColor(0x4e, 0x9a, 0x06), 120, 120);
    files["help/images/note-bg.png"] = PictureBytes(QColor(0xed, 0xd4, 0x00), 24, 24);
    files["help/images/splash.png"] = PictureBytes(QColor(0x75, 0x50, 0x7b), 700, 160);
    files["help/ch03.html"] = R"html(<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd">
<html xmlns="http://www.w3.org/1999/xhtml"><head><meta http-equiv="Content-Type" content="text/html; charset=UTF-8" />
<title>Глава 3. Тормозная система</title><link rel="stylesheet" type="text/css" href="css/help.css" />
<meta name="generator" content="DocBook XSL Stylesheets" /></head>
<body><div class="navheader"><table summary="Navigation header"><tr><th colspan="3" align="center">Глава 3. Тормозная система</th></tr>
<tr><td width="20%" align="left"><a accesskey="p" href="ch02.html">Назад</a> </td><th width="60%" align="center"> </th>
<td width="20%" align="right"> <a accesskey="n" href="ch04.html">Вперёд</a></td></tr></table><hr /></div>
<div class="chapter"><div class="titlepage"><div><div><h2 class="title"><a id="brakes"></a>Глава 3. Тормозная система</h2></div></div></div>
<p><img class="float-right" src="images/wheel.png" alt="Колесо" />Перед работой поставьте автомобиль на ровную площадку,
включите стояночный тормоз и подложите упоры под колёса. Ослабьте болты крепления колеса, поднимите автомобиль
домкратом и снимите колесо. Проверьте толщину накладок: она не должна быть меньше 1,5 мм.</p>
<div class="figure"><a id="fig-caliper"></a><p class="title"><b>Рисунок 3.1. Суппорт переднего тормоза</b></p>
<div class="figure-contents"><div class="mediaobject"><img src="images/caliper.png" alt="Суппорт" /></div></div></div>
<div class="note"><h3 class="title">Примечание</h3><p>Тормозную жидкость меняйте раз в два года.</p></div>
<ul class="itemizedlist"><li><p>Снимите суппорт:</p><ul><li>отверните два болта;</li><li>снимите скобу.</li></ul></li>
<li><p>Замените колодки.</p></li></ul>
<ol class="orderedlist"><li>Установите колодки.</li><li>Прокачайте тормоза.</li></ol>
</div></body></html>
)html";
    files["help/index.html"] = R"html(<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<html xmlns="http://www.w3.org/1999/xhtml"><head><meta http-equiv="Content-Type" content="text/html; charset=UTF-8" />
<title>Руководство по ремонту</title><link rel="stylesheet" type="text/css" href="css/help.css" />
<style type="text/css">
div.titlepage-splash { background: #75507b url(images/splash.png) no-repeat left top; padding: 170px 24px 16px 24px;
                       color: #ffffff; }
div.titlepage-splash p.copyright { margin: 2px 0; }
</style></head>
<body><div class="titlepage-splash"><h1 class="title">Руководство по ремонту</h1>
<p class="copyright">© 2026 Авторы руководства</p><p class="copyright">© 2026 Переводчики</p>
<p class="copyright">Разрешается копировать этот документ.</p></div>
<div class="chapter"><p>Содержание: <a href="ch03.html">Тормозная система</a></p></div></body></html>
)html";
    return files;
}

// A word processor's export: Windows-1251, its style element inside a comment, fonts by name,
// a table used as a note box, a picture wider than the page.
inline std::map<std::string, std::string> ExportedWordPages()
{
    std::map<std::string, std::string> files;
    files["word/oil.files/image001.jpg"] = PictureBytes(QColor(0xce, 0x5c, 0x00), 900, 120, "JPG");
    files["word/oil.htm"] = *Utf8ToCp1251(R"html(<html xmlns:o="urn:schemas-microsoft-com:office:office"
xmlns:w="urn:schemas-microsoft-com:office:word" xmlns="http://www.w3.org/TR/REC-html40">
<head><meta http-equiv=Content-Type content="text/html; charset=windows-1251">
<meta name=Generator content="Microsoft Word 11">
<title>Замена масла в двигателе</title>
<style>
<!--
 /* Font Definitions */
 @font-face
	{font-family:Tahoma;
	panose-1:2 11 6 4 3 5 4 4 2 4;}
 /* Style Definitions */
 p.MsoNormal, li.MsoNormal, div.MsoNormal
	{margin:0cm;
	margin-bottom:.0001pt;
	font-size:12.0pt;
	font-family:"Times New Roman";}
h1
	{margin-top:12.0pt;
	margin-right:0cm;
	margin-bottom:3.0pt;
	margin-left:0cm;
	page-break-after:avoid;
	font-size:16.0pt;
	font-family:Arial;}
@page Section1
	{size:595.3pt 841.9pt;
	margin:2.0cm 42.5pt 2.0cm 3.0cm;}
div.Section1
	{page:Section1;}
-->
</style>
</head>
<body lang=RU style='tab-interval:35.4pt'>
<div class=Section1>
<h1>Замена масла в двигателе</h1>
<p class=MsoNormal>Прогрейте двигатель до рабочей температуры и <span style='font-family:Tahoma;color:#3366CC'>заглушите</span> его.</p>
<table class=MsoTableGrid border=1 cellspacing=0 cellpadding=0 width=500
 style='width:375.0pt;border-collapse:collapse;border:none;background:#FFFFCC'>
 <tr><td width=500 valign=top style='width:375.0pt;border:solid windowtext 1.0pt;padding:0cm 5.4pt 0cm 5.4pt'>
  <p class=MsoNormal><b>Внимание!</b> Горячее масло может вызвать ожоги.</p></td></tr>
</table>
<p class=MsoNormal><img width=900 height=120 src="oil.files/image001.jpg" alt="Схема"></p>
<ol style='margin-top:0cm' start=1 type=1>
 <li class=MsoNormal>Отверните пробку сливного отверстия.</li>
 <li class=MsoNormal>Слейте масло.</li>
</ol>
</div>
</body>
</html>
)html");
    return files;
}
