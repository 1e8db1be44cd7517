// The commands of telvora-cli: their arguments, help texts and options. An
// option is one line in its command's list; the command reads it by name.

#include "Commands.h"

using namespace Qt::StringLiterals;

namespace Cli {

const QList<Command>& Commands()
{
    static const QList<Command> list = {
        {u"check"_s, u"FILE.dtt [--json]"_s, u"检查方案，列出每一处问题"_s,
         u"逐处列出方案中的问题，每处一行：“FILE：第 N 行：说明”，带十六进制代码。\n"
         u"问题的种类（--json 的 kind 键）：\n"
         u"  scheme-type        方案类型不是 25 种之一（11 到 55，两位各为 1 到 5）\n"
         u"  file-size          文件超过 88012 字节，多出的部分不会被读取\n"
         u"  count              条目数不在 1 到 22001 之间（这时不再检查各行）\n"
         u"  equal-neighbours   相邻行的前列相同（连续的一段算一处）\n"
         u"  front-equals-back  前列与后列相同（按编辑器显示的单元格比较）\n"
         u"  equal-fronts       前列相同但不相邻，转换时只有第一行起作用\n"
         u"  invalid-code       代码不是所在列编码的一个字符：单独的前导字节、前导字节\n"
         u"                     后面没有有效的后续字节、代码页中没有的双字节代码、\n"
         u"                     单独的 UTF-16 代理项\n"
         u"  trailing-bytes     最后一个条目之后还有非零条目\n"
         u"--json 时每处一行 JSON 对象，键为 file（文件名）、kind（种类）、\n"
         u"rows（行号，从 1 起）、codes（十六进制代码）和 message（与文本输出相同的说明）。\n"
         u"退出码：没有问题为 0，有问题为 1，文件不能读取或用法错误为 2。"_s,
         {{{u"json"_s}, u"以 JSON 行输出同样的结果，供其他工具读取"_s}},
         RunCheck},
        {u"export"_s, u"FILE.dtt [OUT] [--csv] [-e utf-8] [-f]"_s,
         u"把方案导出为文本行（与编辑器的导出相同，CR LF）"_s,
         u"OUT（或 -o OUT）为 - 时写到标准输出。不给 OUT 时写到 FILE 旁边的 .txt 文件\n"
         u"（--csv 时为 .csv，内容完全相同）；这个文件已存在时拒绝，除非给了 --force。\n"
         u"给出的 OUT 已存在时被替换：新文件完整写好之前，旧文件保持不变。"_s,
         {{{u"o"_s, u"output"_s}, u"写到文件 OUT（与第二个参数相同）"_s, u"OUT"_s},
          {{u"csv"_s}, u"不给 OUT 时写到 .csv 文件而不是 .txt 文件"_s},
          {{u"e"_s, u"encoding"_s},
           u"utf-8：每个字段写成 UTF-8 文本（双字节列的字符按其代码页解读，Unicode 列\n"
           u"写出其字符），文件以 UTF-8 字节顺序标记开头"_s,
           u"E"_s},
          {{u"f"_s, u"force"_s}, u"不给 OUT 时也覆盖已存在的文件"_s}},
         RunExport},
        {u"import"_s, u"IN [OUT.dtt] --type NN [-e utf-8] [-f]"_s,
         u"把文本行导入为方案（与编辑器新建、导入、保存的结果相同）"_s,
         u"空行被删除，按前列排序，写成 88012 字节的方案文件。剩下超过 22001 行时拒绝。\n"
         u"不给 OUT 时写到 IN 旁边的 .dtt 文件，这个文件已存在时拒绝，除非给了 --force；\n"
         u"IN 为 - 时读标准输入并写到标准输出。给出的 OUT 已存在时被替换：\n"
         u"新文件完整写好之前，旧文件保持不变。"_s,
         {{{u"t"_s, u"type"_s},
           u"方案类型（必须给出）：11 到 55，十位是前列、个位是后列的编码，\n"
           u"1 GBK、2 Big5、3 韩码、4 日码、5 Unicode"_s,
           u"NN"_s},
          {{u"o"_s, u"output"_s}, u"写到文件 OUT（与第二个参数相同）"_s, u"OUT"_s},
          {{u"e"_s, u"encoding"_s},
           u"utf-8：文本为 UTF-8（有无字节顺序标记均可），双字节列的字段转换为其代码页；\n"
           u"不给时以 UTF-8 字节顺序标记开头的文本也按 UTF-8 读取，其他文本按字节读取，\n"
           u"Unicode 列的字段按系统的 ANSI 代码页（TELVORA_ACP）解读，与编辑器相同"_s,
           u"E"_s},
          {{u"f"_s, u"force"_s}, u"不给 OUT 时也覆盖已存在的 .dtt 文件"_s}},
         RunImport},
        {u"convert"_s,
         u"SCHEME.dtt [IN...] [-o OUT | --out-dir DIR [-r]\n"
         u"          [--base B] [--update]] [--files-from LIST [-0]] [--strict] ..."_s,
         u"用方案转换文本"_s,
         u"不给 IN 时读标准输入。输入依次转换：不给 -o 时按顺序接在一起写到标准输出\n"
         u"（像 cat 那样，一个输入出错不影响其他输入）；给 -o OUT 时一起写成一个文件 OUT\n"
         u"（任何一个输入出错时什么也不写）；给 --out-dir DIR 时每个输出与输入同名，\n"
         u"放在 DIR 中（一个输入出错不影响其他输入；同时转换多个文本，一起同步到磁盘）。\n"
         u"-r 时文件夹中的文件按原来的子文件夹放进 DIR（隐藏文件和方案文件除外）。\n"
         u"绝不覆盖输入。两列是不同的双字节编码时，方案没有列出的字符也转换到后列的\n"
         u"代码页（与 Ostrel 相同）。输出中无法表示的字符写成替代字符，不是输入编码中\n"
         u"字符的字节照原样写出（需要转换时写成 U+FFFD 或替代字符）；有这两种情况时\n"
         u"在标准错误上给出一行警告（个数、第一处的行号和代码），退出码仍为 0。\n"
         u"出错时输出文件不会被写出，原有文件保持不变；输出到标准输出时，\n"
         u"已经写出的部分会留下，以退出码表示失败。几个输入出错时退出码取最重的。"_s,
         {{{u"o"_s, u"output"_s}, u"写到文件 OUT（- 为标准输出）"_s, u"OUT"_s},
          {{u"out-dir"_s}, u"每个输出写到文件夹 DIR 中，与输入同名"_s, u"DIR"_s},
          {{u"r"_s, u"recursive"_s},
           u"输入是文件夹时转换其中的文件，在 DIR 中建立同样的子文件夹；跳过隐藏的文件和文件夹，符号链接只跟随到这个文件夹里的文件"_s},
          {{u"files-from"_s}, u"再从名单 LIST 读入输入的名字，每行一个（- 为标准输入）"_s,
           u"LIST"_s},
          {{u"0"_s, u"null"_s}, u"名单中的名字以 NUL 字节分隔（find -print0 的输出）"_s},
          {{u"base"_s},
           u"输出放在 DIR 中与输入相对于文件夹 B 的同一位置（子文件夹按需建立）"_s,
           u"B"_s},
          {{u"update"_s},
           u"输出已存在且不比输入旧时跳过这个输入（与 cp --update 相同），中断的转换再运行一次即可完成"_s},
          {{u"transcode"_s}, u"两列编码相同时也把未匹配的字符按代码页重新转换"_s},
          {{u"no-transcode"_s},
           u"两列是不同的双字节编码时，未匹配的字符照原样写出，不转换代码页"_s},
          {{u"strict"_s},
           u"有无法表示或无法解码的字符时作为错误（退出码 1），不写出输出文件；输出到标准输出且输入是小于 256 MiB 的普通文件时，先在内存中转换完毕，出错时什么也不写"_s},
          {{u"input-encoding"_s},
           u"前列为 Unicode 时文本的编码：utf-8、utf-16le 或 utf-16be（默认：有字节顺序标记的 UTF-16，否则 UTF-8）"_s,
           u"E"_s},
          {{u"output-encoding"_s},
           u"后列为 Unicode 时输出的编码（默认：与输入相同，双字节输入为 UTF-8）"_s, u"E"_s},
          {{u"no-detect"_s},
           u"不检查文本的编码：默认时看起来是另一种编码的文本（例如给 GBK 方案的 UTF-8 文本）"
           u"被拒绝（退出码 1，不写出它的输出），见 check-text"_s},
          {{u"threads"_s},
           u"同时转换一个文本的线程数，包括写出输出的主线程（默认：本进程可用的每个处理器核心一个，最多 8 个；1 为不另开线程）。结果与线程数无关"_s,
           u"N"_s},
          {{u"progress"_s}, u"在标准错误上显示一行进度（默认只在终端上、多个文件或大文本时）"_s},
          {{u"no-progress"_s}, u"不显示进度"_s}},
         RunConvert},
        {u"check-text"_s, u"FILE... [--scheme SCHEME.dtt]"_s, u"看每个文本是什么编码"_s,
         u"每个文本一行：“FILE：UTF-8 文本”“FILE：GBK 文本”……，与 convert 转换前的判断相同："
         u"看文本开头的字节顺序标记，否则由 uchardet 看开头的几 KiB；非 ASCII 字节太少时"
         u"看不出编码，convert 照常转换。给出 --scheme 时说明能否用这个方案转换，"
         u"不能时给出适合的内置方案，退出码为 1。"_s,
         {{{u"scheme"_s}, u"与方案的前列比较，不相符时退出码为 1"_s, u"SCHEME.dtt"_s}},
         RunCheckText},
        {u"sort"_s, u"IN OUT"_s, u"像编辑器打开后再保存那样，排序方案并写到 OUT"_s,
         u"写出的字节与编辑器打开 IN 再保存的完全相同：删除空行（删除后空单元格为一个\n"
         u"空格），代码按表格中的样子规范化（双字节列中的 0x0041 成为 0x2041），\n"
         u"按前列排序（前列相同的条目按编辑器的方式排列），最后一个条目之后全为零。\n"
         u"方案类型不是 25 种之一时拒绝。OUT 可以就是 IN，与编辑器的保存相同。"_s,
         {},
         RunSort},
        {u"dump"_s, u"FILE.dtt"_s, u"列出方案类型、条目数和每个条目的代码与字符"_s,
         u"第一行为 type=NN count=N，之后每个条目一行：前列代码 后列代码 前列字符 → 后列字符，"
         u"代码为文件中的四位十六进制数，字符按各列的编码显示（空单元格为（空），不是字符的"
         u"代码为（非字符），看不见的字符写成（U+XXXX））。同一个文件总是得到同样的行，"
         u"行中没有行号，可用作 git 的 textconv：\n"
         u"  .gitattributes 中写 *.dtt diff=telvora\n"
         u"  git config diff.telvora.textconv \"telvora-cli dump\""_s,
         {},
         RunDump},
        {u"diff"_s, u"A.dtt B.dtt [--json]"_s, u"逐行列出两个方案的不同"_s,
         u"按编辑器排序的方式对应两个方案的行：前列代码相同的行，按其在文件中的先后一一对应。"
         u"列出方案类型的改变，以及删除的行（只在 A 中）、增加的行（只在 B 中）和后列代码"
         u"改变的行，每处一行，带行号、代码和按各列编码显示的字符，最后一行为合计。\n"
         u"--json 时每处一行 JSON 对象：kind 为 scheme-type、removed、added 或 changed，"
         u"old 和 new 为 A 和 B 中的行（row 行号，front 和 back 各有 code 代码和 char 字符，"
         u"空单元格的 char 为空字符串，不是字符的代码为 null；scheme-type 时为方案类型），"
         u"message 为文本输出的那一行。\n"
         u"退出码：两个方案相同为 0，不同为 1，文件不能读取或用法错误为 2（与 diff 相同）。"_s,
         {{{u"json"_s}, u"以 JSON 行输出同样的结果，供其他工具读取"_s}},
         RunDiff},
    };
    return list;
}

} // namespace Cli
