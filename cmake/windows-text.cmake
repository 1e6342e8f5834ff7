# A text file of the Windows ZIP, written with Windows line ends (CR LF) so
# that Notepad shows its lines. Run as a build step:
#
#   cmake -DIN=<source> -DOUT=<file> [-DCMARK_GFM=<cmark-gfm> [-DRAW_HTML=ON]] -P windows-text.cmake
#
# With CMARK_GFM the source is a Markdown text and OUT the web page made of
# it: cmark-gfm's HTML (with tables) in a page of its own, titled by the
# text's first heading, whose links to the other Markdown texts of the ZIP
# point at their pages (a.md becomes a.html, a.md#part a.html#part, and
# a link's text a.md a.html). RAW_HTML keeps the HTML written in the text
# (the anchors of a page the build makes, never a text from outside).
cmake_minimum_required(VERSION 3.21)

file(READ "${IN}" text)
if(DEFINED CMARK_GFM)
  set(options --extension table --to html)
  if(RAW_HTML)
    list(APPEND options --unsafe)
  endif()
  execute_process(COMMAND "${CMARK_GFM}" ${options} "${IN}"
                  OUTPUT_VARIABLE body RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmark-gfm could not read ${IN}")
  endif()
  set(title "DORV record validator")
  if(text MATCHES "^# ([^\r\n]*)")
    set(title "${CMAKE_MATCH_1}")
  endif()
  string(REPLACE "&" "&amp;" title "${title}")
  string(REPLACE "<" "&lt;" title "${title}")
  string(REGEX REPLACE "href=\"([^\":#]+)\\.md\"" "href=\"\\1.html\"" body "${body}")
  string(REGEX REPLACE "href=\"([^\":#]+)\\.md#" "href=\"\\1.html#" body "${body}")
  string(REGEX REPLACE "(href=\"[^\":#]+\\.html\">[^<]*)\\.md</a>" "\\1.html</a>" body "${body}")
  set(text "<!DOCTYPE html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\">
<title>${title}</title>
<style>
body { font-family: Segoe UI, Arial, sans-serif; max-width: 60em; margin: 2em auto; padding: 0 1em; line-height: 1.45; }
table { border-collapse: collapse; margin: 1em 0; }
th, td { border: 1px solid #bbb; padding: 0.25em 0.5em; text-align: left; vertical-align: top; }
code, pre { font-family: Consolas, monospace; background: #f4f4f4; }
code { padding: 0 0.2em; }
pre { padding: 0.5em; overflow-x: auto; }
pre code { padding: 0; }
img { max-width: 100%; }
</style>
</head>
<body>
${body}</body>
</html>
")
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
