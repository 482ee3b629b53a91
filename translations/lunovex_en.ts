<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>Application</name>
    <message>
        <source>本软件已经在运行，但没有回应。请稍后再试，或者先关闭正在运行的本软件。</source>
        <translation>The program is already running but does not answer. Try again in a moment, or close the running program first.</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>--add 不能与其他命令同时使用。</source>
        <translation>--add cannot be used with another command.</translation>
    </message>
    <message>
        <source>--add 后面应是参考文献文件、DOI 或网址。</source>
        <translation>--add takes reference files, DOIs or web addresses.</translation>
    </message>
    <message>
        <source>--import 不能与其他命令同时使用。</source>
        <translation>--import cannot be used with another command.</translation>
    </message>
    <message>
        <source>--import 后面应是一个文件夹。</source>
        <translation>--import takes a folder.</translation>
    </message>
    <message>
        <source>--search 只能单独使用，或与 --export 一起使用。</source>
        <translation>--search is used alone or with --export.</translation>
    </message>
    <message>
        <source>--search 后面应是要查找的词。</source>
        <translation>--search takes the words to look for.</translation>
    </message>
    <message>
        <source>--export 不能与其他命令同时使用。</source>
        <translation>--export cannot be used with another command.</translation>
    </message>
    <message>
        <source>--export 后面应是格式：ris、bibtex 或 csl-json。</source>
        <translation>--export takes a format: ris, bibtex or csl-json.</translation>
    </message>
    <message>
        <source>--folder 后面应是保存文件的文件夹。</source>
        <translation>--folder takes the folder the files are saved in.</translation>
    </message>
    <message>
        <source>-o 后面应是要写入的文件。</source>
        <translation>-o takes the file to write.</translation>
    </message>
    <message>
        <source>不认识的选项：%1</source>
        <translation>unknown option: %1</translation>
    </message>
    <message>
        <source>-o 只能与 --export 一起使用。</source>
        <translation>-o is used only with --export.</translation>
    </message>
    <message>
        <source>--folder 只能与 --add 一起使用。</source>
        <translation>--folder is used only with --add.</translation>
    </message>
    <message>
        <source>用法：lunovex [选项]

不带选项时打开程序的窗口。

  --add 文件或DOI…        把参考文献文件（.bib、.ris、CSL-JSON、DOI 列表）、DOI 或网址
                          交给正在运行的程序（或启动它），加入下载列表
      --folder 文件夹     文件保存到这个文件夹，不再询问
  --import 文件夹         把文件夹里的 PDF 导入文献库，与文献库窗口的“导入PDF...”相同
  --search 词…            在文献库的全文中查找，每条结果一行：文件、页码、摘录；不打开窗口
  --export 格式           把文献库的文献写成 ris、bibtex 或 csl-json；不打开窗口
      --search 词…        只写出全文中含有这些词的文献
      -o 文件             写入文件，而不是标准输出
  --json                  以 JSON 输出结果
  --help                  显示本帮助

退出码：0 完成；1 没有找到，或正在运行的程序没有回应；2 参数有误；
3 文件或文件夹不存在、无法读取或已损坏；4 文献库无法读取，或文件无法写入。
</source>
        <translation>Usage: lunovex [options]

Without options the program opens its windows.

  --add FILE or DOI...    hands reference files (.bib, .ris, CSL-JSON, a list of DOIs), DOIs or
                          web addresses to the running program (or starts it): into the download list
      --folder FOLDER     saves the files in this folder instead of asking
  --import FOLDER         brings the PDFs in the folder into the library, as &quot;Import PDFs...&quot; does
  --search WORDS...       searches the text of the library, one hit a line: file, page, snippet;
                          no window
  --export FORMAT         writes the library&apos;s references as ris, bibtex or csl-json; no window
      --search WORDS...   only the articles whose text holds the words
      -o FILE             into the file rather than to standard output
  --json                  answers in JSON
  --help                  shows this help

Exit status: 0 done; 1 nothing found, or the running program does not answer; 2 bad arguments;
3 a file or folder missing, unreadable or damaged; 4 the library cannot be read, or a file not written.
</translation>
    </message>
    <message>
        <source>用 lunovex --help 查看用法。</source>
        <translation>See lunovex --help for the usage.</translation>
    </message>
    <message>
        <source>文件夹不存在：%1</source>
        <translation>no such folder: %1</translation>
    </message>
    <message>
        <source>文件不存在：%1</source>
        <translation>no such file: %1</translation>
    </message>
    <message>
        <source>已交给正在运行的程序：%1 项</source>
        <translation>handed to the running program: %1 items</translation>
    </message>
    <message>
        <source>本软件已经在运行，但没有回应。</source>
        <translation>The program is running but does not answer.</translation>
    </message>
</context>
<context>
    <name>EmulationLevel</name>
    <message>
        <source>IE默认</source>
        <translation>IE default</translation>
    </message>
    <message>
        <source>%1 版本:%2 (内部版本:%3)</source>
        <translation>%1 version %2 (build %3)</translation>
    </message>
    <message>
        <source>[%1位]</source>
        <translation>[%1-bit]</translation>
    </message>
</context>
<context>
    <name>Lunovex</name>
    <message>
        <source>文献库无法写入：%1。新的记录已保留，能写入时自动写入。</source>
        <translation>The library cannot be written: %1. New records are kept and written as soon as it can be.</translation>
    </message>
    <message>
        <source>全文索引已损坏，正在用保存的文本重建（文献记录不受影响）…</source>
        <translation>The full-text index was damaged and is being rebuilt from the kept page texts (the records are untouched)…</translation>
    </message>
    <message>
        <source>文献库已损坏，不再写入：关闭程序后移到一边保留，下次启动时建立新的文献库。</source>
        <translation>The library is damaged and is no longer written: when the program closes it is moved aside and kept, and a new library is begun at the next start.</translation>
    </message>
</context>
<context>
    <name>Lunovex::Browser</name>
    <message>
        <source>后退</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>前进</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>重新加载</source>
        <translation>Reload</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>复制链接地址</source>
        <translation>Copy link address</translation>
    </message>
    <message>
        <source>链接另存为...</source>
        <translation>Save link as...</translation>
    </message>
    <message>
        <source>查看网页源代码</source>
        <translation>View page source</translation>
    </message>
    <message>
        <source>链接另存为</source>
        <translation>Save link as</translation>
    </message>
    <message>
        <source>网页消息 - %1</source>
        <translation>Message from the page - %1</translation>
    </message>
    <message>
        <source>服务器拒绝了请求（文件不存在或无权访问）</source>
        <translation>the server refused the request (no such file, or no access)</translation>
    </message>
    <message>
        <source>与服务器的连接失败或中断</source>
        <translation>the connection to the server failed or broke off</translation>
    </message>
    <message>
        <source>无法写入所选的文件</source>
        <translation>the chosen file could not be written</translation>
    </message>
    <message>
        <source>下载中断</source>
        <translation>the download was interrupted</translation>
    </message>
    <message>
        <source>链接没有保存：%1。
%2</source>
        <translation>The link was not saved: %1.
%2</translation>
    </message>
    <message>
        <source>禁止此网页再显示对话框</source>
        <translation>Prevent this page from showing more dialogs</translation>
    </message>
</context>
<context>
    <name>Lunovex::Downloader</name>
    <message>
        <source>超时</source>
        <translation>Timed out</translation>
    </message>
    <message>
        <source>无法下载</source>
        <translation>Cannot download</translation>
    </message>
</context>
<context>
    <name>Lunovex::FailureReason</name>
    <message>
        <source>服务器没有送来文件内容</source>
        <translation>The server sent no file content</translation>
    </message>
    <message>
        <source>找不到服务器 %1</source>
        <translation>Server %1 not found</translation>
    </message>
    <message>
        <source>服务器 %1 拒绝连接</source>
        <translation>Server %1 refused the connection</translation>
    </message>
    <message>
        <source>%1 的证书不受系统信任</source>
        <translation>The certificate of %1 is not trusted by the system</translation>
    </message>
    <message>
        <source>证书与服务器名 %1 不符</source>
        <translation>The certificate does not match the server name %1</translation>
    </message>
    <message>
        <source>%1 的证书已过期或尚未生效</source>
        <translation>The certificate of %1 has expired or is not yet valid</translation>
    </message>
    <message>
        <source>无法与 %1 建立加密连接</source>
        <translation>No secure connection could be made to %1</translation>
    </message>
    <message>
        <source>代理服务器 %1 拒绝连接或无法访问</source>
        <translation>Proxy server %1 refused the connection or cannot be reached</translation>
    </message>
    <message>
        <source>代理服务器 %1 要求输入用户名和密码</source>
        <translation>Proxy server %1 asks for a user name and password</translation>
    </message>
    <message>
        <source>超时：%1 长时间没有送来数据</source>
        <translation>Timed out: %1 sent no data for too long</translation>
    </message>
    <message>
        <source>%1 的应答头太大（超过256 KB）</source>
        <translation>The response headers of %1 are too large (over 256 KB)</translation>
    </message>
    <message>
        <source>文件超过大小限制</source>
        <translation>The file is over the size limit</translation>
    </message>
    <message>
        <source>与 %1 的连接中断，文件没有传完</source>
        <translation>The connection to %1 broke off before the file was complete</translation>
    </message>
    <message>
        <source>%1 的应答不是有效的HTTP应答</source>
        <translation>The response of %1 is not valid HTTP</translation>
    </message>
    <message>
        <source>%1 重定向次数过多，或转向了不允许的网址</source>
        <translation>%1 redirected too many times, or to an address that may not be followed</translation>
    </message>
    <message>
        <source>文件无法写入（磁盘已满或没有写入权限）</source>
        <translation>The file could not be written (the disk is full or writing is not allowed)</translation>
    </message>
    <message>
        <source>与 %1 通讯时出现了错误</source>
        <translation>An error occurred while communicating with %1</translation>
    </message>
    <message>
        <source>保存文件夹无法建立</source>
        <translation>The save folder could not be created</translation>
    </message>
    <message>
        <source>同名的旧文件无法删除</source>
        <translation>The old file of the same name could not be deleted</translation>
    </message>
    <message>
        <source>下载已被停止</source>
        <translation>The download was stopped</translation>
    </message>
    <message>
        <source>%1 送来的是网页（登录页或出错页），不是所要的文件</source>
        <translation>%1 sent a web page (a sign-in or error page), not the file asked for</translation>
    </message>
    <message>
        <source>送来的PDF文件不完整或已损坏</source>
        <translation>The PDF that came is incomplete or damaged</translation>
    </message>
    <message>
        <source>下载完的文件不见了（已被删除或移走）</source>
        <translation>The downloaded file is gone (deleted or moved)</translation>
    </message>
    <message>
        <source>新文件无法替换原来的文件</source>
        <translation>The new file could not replace the earlier one</translation>
    </message>
    <message>
        <source>%1 送来的是登录页：需要登录。请在“网页登录”中登录后重新下载</source>
        <translation>%1 needs a login: log in under “Web login” and download again</translation>
    </message>
    <message>
        <source>%1 送来的不是PDF文件</source>
        <translation>%1 sent a file that is not a PDF</translation>
    </message>
    <message>
        <source>代理服务器 %1 无法访问 %2</source>
        <translation>Proxy server %1 could not reach %2</translation>
    </message>
    <message>
        <source>代理服务器 %1 拒绝代为访问 %2</source>
        <translation>Proxy server %1 refused to fetch from %2</translation>
    </message>
    <message>
        <source>%1 的应答头中有一行太长（超过100 KB）</source>
        <translation>A line in the response headers of %1 is too long (over 100 KB)</translation>
    </message>
    <message>
        <source>%1 送来的压缩数据已损坏，或不是所标明的压缩格式</source>
        <translation>The compressed data from %1 is damaged, or not compressed as it claims</translation>
    </message>
</context>
<context>
    <name>Lunovex::Form_Copy_Move</name>
    <message>
        <source>目的文件夹：</source>
        <translation>Destination folder:</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>如果同名文件已经存在</source>
        <translation>If a file of the same name exists</translation>
    </message>
    <message>
        <source>进度;</source>
        <translation>Progress:</translation>
    </message>
    <message>
        <source>当前文件：</source>
        <translation>Current file:</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>复制文件...</source>
        <translation>Copy files...</translation>
    </message>
    <message>
        <source>请选择要浏览的文件夹:</source>
        <translation>Choose a folder:</translation>
    </message>
    <message>
        <source>创建文件夹出错！</source>
        <translation>The folder could not be created!</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>复制文件完成！</source>
        <translation>Copying finished!</translation>
    </message>
    <message>
        <source>跳过</source>
        <translation>Skip</translation>
    </message>
    <message>
        <source>覆盖</source>
        <translation>Overwrite</translation>
    </message>
    <message>
        <source>自动重命名</source>
        <translation>Rename automatically</translation>
    </message>
    <message>
        <source>文件大小和修改时间均相同：覆盖；否则：自动重命名</source>
        <translation>Same size and modification time: overwrite; otherwise: rename automatically</translation>
    </message>
    <message>
        <source>文件大小相同：覆盖；否则：自动重命名</source>
        <translation>Same size: overwrite; otherwise: rename automatically</translation>
    </message>
    <message numerus="yes">
        <source>复制已停止：已复制%n个文件，跳过%1个，失败%2个。</source>
        <translation>
            <numerusform>Copying stopped: %n file copied, %1 skipped, %2 failed.</numerusform>
            <numerusform>Copying stopped: %n files copied, %1 skipped, %2 failed.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>有%n个文件复制失败！已复制%1个文件，跳过%2个。</source>
        <translation>
            <numerusform>%n file could not be copied! Copied: %1, skipped: %2.</numerusform>
            <numerusform>%n files could not be copied! Copied: %1, skipped: %2.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Lunovex::LibraryModel</name>
    <message>
        <source>文件已不存在：%1</source>
        <translation>File gone: %1</translation>
    </message>
    <message>
        <source>标题</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>作者</source>
        <translation>Authors</translation>
    </message>
    <message>
        <source>期刊</source>
        <translation>Journal</translation>
    </message>
    <message>
        <source>年份</source>
        <translation>Year</translation>
    </message>
    <message>
        <source>页数</source>
        <translation>Pages</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>下载日期</source>
        <translation>Downloaded</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>第%1页：%2</source>
        <translation>Page %1: %2</translation>
    </message>
    <message>
        <source>文中位置</source>
        <translation>Found in the text</translation>
    </message>
</context>
<context>
    <name>Lunovex::LibraryStore</name>
    <message>
        <source>文献库正被其他程序使用</source>
        <translation>another program is using it</translation>
    </message>
    <message>
        <source>文献库文件只读，或没有写入的权限</source>
        <translation>its file is read-only, or there is no permission to write it</translation>
    </message>
    <message>
        <source>磁盘已满</source>
        <translation>the disk is full</translation>
    </message>
    <message>
        <source>磁盘读写出错</source>
        <translation>the disk reports an error</translation>
    </message>
</context>
<context>
    <name>Lunovex::LoginPanel</name>
    <message>
        <source>网址：</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>帐号登录：</source>
        <translation>Account login:</translation>
    </message>
    <message>
        <source>密码：</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>IP登录</source>
        <translation>IP login</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>测试登录</source>
        <translation>Test login</translation>
    </message>
    <message>
        <source>自动登录</source>
        <translation>Log in automatically</translation>
    </message>
    <message>
        <source>自动登录条件：</source>
        <translation>Log in again when:</translation>
    </message>
    <message>
        <source>下载到网页文件(htm/html/asp)文件</source>
        <translation>a download brings a web page</translation>
    </message>
    <message>
        <source>自动刷新(每分钟)</source>
        <translation>Refresh every minute</translation>
    </message>
    <message>
        <source>关闭(隐藏)</source>
        <translation>Close (hide)</translation>
    </message>
    <message>
        <source>必须先设置登录网址！</source>
        <translation>Enter the login address first!</translation>
    </message>
    <message>
        <source>帐号登录,必须先设置登录帐号和登录密码！</source>
        <translation>For an account login, enter the user name and the password first!</translation>
    </message>
    <message>
        <source>登录页既非https也不在登录网址的主机上，未填写帐号</source>
        <translation>The login page is neither https nor on the login address&apos;s host: the account was not filled in</translation>
    </message>
    <message>
        <source>登录未完成：登录页上没有找到帐号栏、密码栏和其后的登录按钮</source>
        <translation>Login not done: the login page has no account and password fields with a login button after them</translation>
    </message>
    <message>
        <source>登录未完成：登录页上没有IP登录按钮</source>
        <translation>Login not done: the login page has no IP login button</translation>
    </message>
    <message>
        <source>登录未完成：按下登录按钮前登录页换成了别的网页，请再试一次</source>
        <translation>Login not done: the login page went to another page before the login button was pressed; please try again</translation>
    </message>
    <message>
        <source>登录未成功：登录后的网页仍是登录页，请检查帐号和密码</source>
        <translation>Login failed: the page after the login still asks to sign in; check the account and the password</translation>
    </message>
    <message>
        <source>已登录：登录后的网页不再要求密码</source>
        <translation>Logged in: the page after the login no longer asks for a password</translation>
    </message>
</context>
<context>
    <name>Lunovex::Prompts</name>
    <message>
        <source>文件夹</source>
        <translation>Folder</translation>
    </message>
</context>
<context>
    <name>Lunovex::SaveReferences</name>
    <message>
        <source>%1 已存在，要替换吗？</source>
        <translation>%1 already exists. Replace it?</translation>
    </message>
    <message numerus="yes">
        <source>已导出%n条文献到：%1</source>
        <translation>
            <numerusform>Exported %n reference to: %1</numerusform>
            <numerusform>Exported %n references to: %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Lunovex::UrlReplace</name>
    <message>
        <source>网址批量替换</source>
        <translation>Replace in addresses</translation>
    </message>
    <message>
        <source>所有网址中的字符串：</source>
        <translation>Find in all addresses:</translation>
    </message>
    <message>
        <source>将被全部替换为字符串：</source>
        <translation>Replace with:</translation>
    </message>
    <message>
        <source>替换</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>请输入字符串！</source>
        <translation>Enter the text to find!</translation>
    </message>
    <message>
        <source>全部网址替换完成！</source>
        <translation>Replaced in every address!</translation>
    </message>
</context>
<context>
    <name>Lunovex::fCover</name>
    <message>
        <source>Marlow &amp; Vance 是一家历史悠久的学术出版机构，旗下期刊平台收录数百种同行评审期刊，涵盖人文社会科学、自然科学、工程技术与医学等领域，并提供回溯至创刊号的过刊全文。

本软件帮助拥有访问权限（个人账号或机构 IP）的研究人员在平台内检索文献，把可阅读全文的文章整理成列表，再按标题命名、排队下载到自己选择的文件夹。</source>
        <translation>Marlow &amp; Vance is a long-established academic publisher whose journal platform holds hundreds of peer-reviewed journals in the humanities and social sciences, the natural sciences, engineering and medicine, with back issues in full text from the first issue on.

This program helps researchers with access (a personal account or an institution&apos;s IP range) search the platform, collect the articles they may read in full into a list, and download them one after another, named after their titles, into folders of their choice.</translation>
    </message>
    <message>
        <source>(该软件仅用于科研人员辅助少量下载；请不要恶意下载和大量下载！)</source>
        <translation>(For researchers downloading a modest number of articles; please do not download abusively or in bulk!)</translation>
    </message>
    <message>
        <source>正在加载组件，请稍候...</source>
        <translation>Loading, please wait...</translation>
    </message>
    <message>
        <source>版本：</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>最新版本：</source>
        <translation>Latest version:</translation>
    </message>
    <message>
        <source>资料检索下载</source>
        <translation>Search and download</translation>
    </message>
    <message>
        <source>退出软件</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>版本:%1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>请保持网络畅通！</source>
        <translation>Please check the network connection!</translation>
    </message>
    <message>
        <source>有最新版本：V%1可以下载升级。</source>
        <translation>Version %1 is available for download.</translation>
    </message>
    <message>
        <source>有新版本发布，请下载安装升级！</source>
        <translation>A new version has been released: please download and install it!</translation>
    </message>
</context>
<context>
    <name>Lunovex::fFileDownload</name>
    <message>
        <source>列表操作(&amp;D)</source>
        <translation>&amp;List</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>全不选</source>
        <translation>Select none</translation>
    </message>
    <message>
        <source>随机排序列表(打乱)</source>
        <translation>Shuffle the list</translation>
    </message>
    <message>
        <source>自动调整列宽</source>
        <translation>Fit column widths</translation>
    </message>
    <message>
        <source>重新下载</source>
        <translation>Download again</translation>
    </message>
    <message>
        <source>选中项</source>
        <translation>Selected items</translation>
    </message>
    <message>
        <source>出错项</source>
        <translation>Failed items</translation>
    </message>
    <message>
        <source>网页类型文件(HTM/HTML/xml)项</source>
        <translation>Items saved as web pages (HTM/HTML/xml)</translation>
    </message>
    <message>
        <source>重新下载出错项和网页类型文件项</source>
        <translation>Failed items and items saved as web pages</translation>
    </message>
    <message>
        <source>文件大小小于指定数字的项</source>
        <translation>Whole files smaller than a given size...</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>全部出错项</source>
        <translation>All failed items</translation>
    </message>
    <message>
        <source>完成项</source>
        <translation>Finished items</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>删除文件</source>
        <translation>Delete files</translation>
    </message>
    <message>
        <source>开始下载</source>
        <translation>Start downloading</translation>
    </message>
    <message>
        <source>停止下载</source>
        <translation>Stop downloading</translation>
    </message>
    <message>
        <source>取消下载选中项</source>
        <translation>Cancel the selected items</translation>
    </message>
    <message>
        <source>打开下载文件</source>
        <translation>Open the file</translation>
    </message>
    <message>
        <source>打开所在文件夹</source>
        <translation>Open the containing folder</translation>
    </message>
    <message>
        <source>用记事本打开文件</source>
        <translation>Open in a text editor</translation>
    </message>
    <message>
        <source>复制名称</source>
        <translation>Copy the name</translation>
    </message>
    <message>
        <source>批量替换网址</source>
        <translation>Replace in addresses...</translation>
    </message>
    <message>
        <source>导出名称</source>
        <translation>Export names</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>未完成项</source>
        <translation>Unfinished items</translation>
    </message>
    <message>
        <source>RIS格式(文献管理软件)...</source>
        <translation>RIS (reference managers)...</translation>
    </message>
    <message>
        <source>BibTeX格式...</source>
        <translation>BibTeX...</translation>
    </message>
    <message>
        <source>CSL-JSON格式(Zotero、pandoc)...</source>
        <translation>CSL-JSON (Zotero, pandoc)...</translation>
    </message>
    <message>
        <source>关闭本下载窗口</source>
        <translation>Close the download window</translation>
    </message>
    <message>
        <source>窗口(&amp;W)</source>
        <translation>&amp;Window</translation>
    </message>
    <message>
        <source>资料检索分析窗口</source>
        <translation>Search window</translation>
    </message>
    <message>
        <source>工具(&amp;T)</source>
        <translation>&amp;Tools</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>自动定位到下载项</source>
        <translation>Scroll to the item being downloaded</translation>
    </message>
    <message>
        <source>检查文件是否存在</source>
        <translation>Check that the files exist</translation>
    </message>
    <message>
        <source>检查并纠正磁盘文件类型</source>
        <translation>Check and correct the file types</translation>
    </message>
    <message>
        <source>清空IE浏览器缓存</source>
        <translation>Clear the browser cache</translation>
    </message>
    <message>
        <source>打开文件判断类型</source>
        <translation>Identify a file&apos;s type...</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>给软件作者建议</source>
        <translation>Send a suggestion to the author</translation>
    </message>
    <message>
        <source>最新版本</source>
        <translation>Latest version</translation>
    </message>
    <message>
        <source>辰星软件淘宝店</source>
        <translation>Chenxing Software shop</translation>
    </message>
    <message>
        <source>作者网站</source>
        <translation>Author&apos;s websites</translation>
    </message>
    <message>
        <source>辰星软件</source>
        <translation>Chenxing Software</translation>
    </message>
    <message>
        <source>墨舟软件</source>
        <translation>Mozhou Software</translation>
    </message>
    <message>
        <source>软件教程和问答</source>
        <translation>Tutorials and FAQ</translation>
    </message>
    <message>
        <source>软件定制</source>
        <translation>Custom software</translation>
    </message>
    <message>
        <source>停止下载以后，才能执行此操作！</source>
        <translation>Stop the downloads before doing this!</translation>
    </message>
    <message>
        <source>停止下载后方可排序！</source>
        <translation>Stop the downloads before sorting!</translation>
    </message>
    <message>
        <source>随机排序完成！</source>
        <translation>The list has been shuffled!</translation>
    </message>
    <message>
        <source>请输入数字：</source>
        <translation>Enter a size in bytes:</translation>
    </message>
    <message>
        <source>您确定要清空列表的所有信息吗？</source>
        <translation>Do you really want to clear the whole list?</translation>
    </message>
    <message>
        <source>停止下载后方可设置！</source>
        <translation>Stop the downloads before changing this!</translation>
    </message>
    <message>
        <source>该文件不存在！</source>
        <translation>The file does not exist!</translation>
    </message>
    <message>
        <source>该文件太大，超过了2M，不便于用记事本打开！</source>
        <translation>The file is larger than 2 MB, too large for a text editor!</translation>
    </message>
    <message>
        <source>不存在</source>
        <translation>Missing</translation>
    </message>
    <message>
        <source>目前还无法判断。</source>
        <translation>The file type could not be determined.</translation>
    </message>
    <message>
        <source>保存的下载列表已损坏，未能恢复，文件已移到：</source>
        <translation>The saved download list is damaged and was not restored; the file was moved to: </translation>
    </message>
    <message>
        <source>等待重新下载</source>
        <translation>Waiting to retry</translation>
    </message>
    <message>
        <source>正在下载:</source>
        <translation>Downloading: </translation>
    </message>
    <message>
        <source>大文件，跳过</source>
        <translation>Too large, skipped</translation>
    </message>
    <message>
        <source>无法替换</source>
        <translation>Cannot replace</translation>
    </message>
    <message>
        <source>下载失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>下载取消</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>完成下载:</source>
        <translation>Finished: </translation>
    </message>
    <message>
        <source>0 无状态可报告。</source>
        <translation>0 Nothing to report.</translation>
    </message>
    <message>
        <source>1 正在查询所指定的主机的 IP 地址...</source>
        <translation>1 Looking up the host&apos;s IP address...</translation>
    </message>
    <message>
        <source>2 已成功地找到所指定的主机的 IP 地址。</source>
        <translation>2 Found the host&apos;s IP address.</translation>
    </message>
    <message>
        <source>3 正在与主机连接...</source>
        <translation>3 Connecting to the host...</translation>
    </message>
    <message>
        <source>4 已与主机连接成功。</source>
        <translation>4 Connected to the host.</translation>
    </message>
    <message>
        <source>5 正在向主机发送请求...</source>
        <translation>5 Sending the request...</translation>
    </message>
    <message>
        <source>6 发送请求已成功。</source>
        <translation>6 Request sent.</translation>
    </message>
    <message>
        <source>7 正在接收主机的响应...</source>
        <translation>7 Receiving the response...</translation>
    </message>
    <message>
        <source>8 已成功地接收到主机的响应。</source>
        <translation>8 Response received.</translation>
    </message>
    <message>
        <source>9 正在解除与主机的连接...</source>
        <translation>9 Disconnecting from the host...</translation>
    </message>
    <message>
        <source>10 已成功地与主机解除了连接。</source>
        <translation>10 Disconnected from the host.</translation>
    </message>
    <message>
        <source>11 与主机通讯时出现了错误:</source>
        <translation>11 Error communicating with the host: </translation>
    </message>
    <message>
        <source>12 该请求已经完成，并且所有数据均已接收到。</source>
        <translation>12 Request complete, all data received.</translation>
    </message>
    <message>
        <source>服务器要求暂停下载，%1秒后继续</source>
        <translation>The server asked for a pause: resuming in %1 s</translation>
    </message>
    <message>
        <source>%1秒后下载下一个文件</source>
        <translation>Next file in %1 s</translation>
    </message>
    <message>
        <source>下载方式：%1</source>
        <translation>Download method: %1</translation>
    </message>
    <message>
        <source>已下载文献的记录已损坏，未能读取，文件已移到：%1。新的记录已建立。</source>
        <translation>The record of downloaded articles is damaged and could not be read; the file was moved to: %1. A new record has been started.</translation>
    </message>
    <message>
        <source>以前已下载，跳过</source>
        <translation>Downloaded before, skipped</translation>
    </message>
    <message>
        <source>下载列表：</source>
        <translation>Download list:</translation>
    </message>
    <message>
        <source>双击鼠标：下载当前项或者打开文件</source>
        <translation>Double-click: download the item or open its file</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>文件大小</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>已下载数</source>
        <translation>Received</translation>
    </message>
    <message>
        <source>百分比</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>保存路径</source>
        <translation>Save folder</translation>
    </message>
    <message>
        <source>标题</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>文章网址</source>
        <translation>Article address</translation>
    </message>
    <message>
        <source>Marlow &amp; Vance 文献下载</source>
        <translation>Marlow &amp; Vance article downloads</translation>
    </message>
    <message>
        <source>下载设置</source>
        <translation>Download settings</translation>
    </message>
    <message>
        <source>切换</source>
        <translation>Switch</translation>
    </message>
    <message>
        <source>更改下载方式</source>
        <translation>Change the download method</translation>
    </message>
    <message>
        <source>线程数：</source>
        <translation>Threads:</translation>
    </message>
    <message>
        <source>两个文件下载间隔：        秒</source>
        <translation>Pause between files:        s</translation>
    </message>
    <message>
        <source>同名文件：</source>
        <translation>If the file exists:</translation>
    </message>
    <message>
        <source>跳过</source>
        <translation>Skip</translation>
    </message>
    <message>
        <source>覆盖</source>
        <translation>Overwrite</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>自动重新下载：</source>
        <translation>Download again automatically:</translation>
    </message>
    <message>
        <source>文件类型为HTM和HTML项</source>
        <translation>HTM and HTML items</translation>
    </message>
    <message>
        <source>出错项和文件类型为HTM和HTML项</source>
        <translation>Failed, HTM and HTML items</translation>
    </message>
    <message>
        <source>当有待下载项时，自动启动下载</source>
        <translation>Start automatically when items are waiting</translation>
    </message>
    <message>
        <source>有5个以上下载出错或者网页文件，就停止下载</source>
        <translation>Stop after 5 or more failures or web pages</translation>
    </message>
    <message>
        <source>声音提示</source>
        <translation>Sound alerts</translation>
    </message>
    <message>
        <source>正在下载</source>
        <translation>Downloading</translation>
    </message>
    <message>
        <source>网页登录</source>
        <translation>Web login</translation>
    </message>
    <message>
        <source>文件下载</source>
        <translation>Downloads</translation>
    </message>
    <message>
        <source>总数:%1 正在下载:%2 等待:%3 已完成:%4 失败:%5</source>
        <translation>Total: %1  Downloading: %2  Waiting: %3  Finished: %4  Failed: %5</translation>
    </message>
    <message>
        <source>已完成%1/%2 - </source>
        <translation>%1/%2 done - </translation>
    </message>
    <message>
        <source>文件不存在！</source>
        <translation>The file does not exist!</translation>
    </message>
    <message>
        <source>正在下载文件或者下载没有完成，要强制关闭窗口吗？</source>
        <translation>Files are being downloaded or the downloads are not finished. Close the window anyway?</translation>
    </message>
    <message>
        <source>导出RIS</source>
        <translation>Export RIS</translation>
    </message>
    <message>
        <source>导出BibTeX</source>
        <translation>Export BibTeX</translation>
    </message>
    <message>
        <source>导出CSL-JSON</source>
        <translation>Export CSL-JSON</translation>
    </message>
    <message>
        <source>已存在，跳过</source>
        <translation>Exists, skipped</translation>
    </message>
    <message>
        <source>文件不完整</source>
        <translation>Incomplete file</translation>
    </message>
    <message>
        <source>原保存位置</source>
        <translation>Original location</translation>
    </message>
    <message>
        <source>重新获取</source>
        <translation>Fetch again</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>列表中还没有下载完成的PDF文件，没有可导出的文献。</source>
        <translation>The list has no finished PDF files yet, so there is nothing to export.</translation>
    </message>
    <message>
        <source>文件大小的状态</source>
        <translation>Size state</translation>
    </message>
    <message>
        <source>百分比的状态</source>
        <translation>Progress state</translation>
    </message>
    <message numerus="yes">
        <source>%n条</source>
        <translation>
            <numerusform>%n item</numerusform>
            <numerusform>%n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>纠正文件类型：%n个.</source>
        <translation>
            <numerusform>File type corrected: %n file.</numerusform>
            <numerusform>File types corrected: %n files.</numerusform>
        </translation>
    </message>
    <message>
        <source>文件类型为：%1</source>
        <translation>The file type is: %1</translation>
    </message>
    <message numerus="yes">
        <source>上次的下载列表中有%n项没有完成，要恢复吗？</source>
        <translation>
            <numerusform>The last download list has %n unfinished item. Restore it?</numerusform>
            <numerusform>The last download list has %n unfinished items. Restore them?</numerusform>
        </translation>
    </message>
    <message>
        <source>已下载文献库...</source>
        <translation>Library of downloaded articles...</translation>
    </message>
    <message>
        <source>失败原因</source>
        <translation>Reason for failure</translation>
    </message>
    <message>
        <source>待替换的文件</source>
        <translation>File to replace</translation>
    </message>
    <message>
        <source>显示下载窗口</source>
        <translation>Show the download window</translation>
    </message>
    <message>
        <source>下载结束</source>
        <translation>Downloads ended</translation>
    </message>
    <message>
        <source>已完成：%1，失败：%2</source>
        <translation>Finished: %1, failed: %2</translation>
    </message>
    <message>
        <source>下载已停止</source>
        <translation>Downloads stopped</translation>
    </message>
    <message>
        <source>有5个以上下载出错或者网页文件。已完成：%1，失败：%2，等待：%3</source>
        <translation>Five or more downloads failed or brought web pages. Finished: %1, failed: %2, waiting: %3</translation>
    </message>
    <message>
        <source>下载中的临时文件</source>
        <translation>Files of the transfer</translation>
    </message>
    <message>
        <source>本程序保存的文件</source>
        <translation>File saved by the program</translation>
    </message>
    <message>
        <source>文献库由更新的版本创建，本版本无法使用：以前下载过的文献不会被跳过，新下载的文献也不会被记录。请使用更新的版本。</source>
        <translation>The library was made by a newer version and cannot be used by this one: articles downloaded before will not be skipped, and new downloads will not be recorded. Please use the newer version.</translation>
    </message>
    <message>
        <source>网页</source>
        <translation>Web page</translation>
    </message>
    <message>
        <source>需要登录</source>
        <translation>Login needed</translation>
    </message>
    <message>
        <source>不是PDF</source>
        <translation>Not a PDF</translation>
    </message>
    <message>
        <source>传输中断</source>
        <translation>Cut off</translation>
    </message>
    <message>
        <source>超时</source>
        <translation>Timed out</translation>
    </message>
    <message>
        <source>找不到主机</source>
        <translation>Host not found</translation>
    </message>
    <message>
        <source>拒绝连接</source>
        <translation>Refused</translation>
    </message>
    <message>
        <source>证书有误</source>
        <translation>Bad certificate</translation>
    </message>
    <message>
        <source>加密失败</source>
        <translation>TLS failed</translation>
    </message>
    <message>
        <source>代理出错</source>
        <translation>Proxy error</translation>
    </message>
    <message>
        <source>应答头太大</source>
        <translation>Head too large</translation>
    </message>
    <message>
        <source>非HTTP应答</source>
        <translation>Not HTTP</translation>
    </message>
    <message>
        <source>重定向出错</source>
        <translation>Bad redirect</translation>
    </message>
    <message>
        <source>文件太大</source>
        <translation>Too large</translation>
    </message>
    <message>
        <source>无法写入</source>
        <translation>Cannot write</translation>
    </message>
    <message>
        <source>没有内容</source>
        <translation>Empty</translation>
    </message>
    <message>
        <source>解压出错</source>
        <translation>Bad encoding</translation>
    </message>
    <message>
        <source>出错</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>下载失败:</source>
        <translation>Failed: </translation>
    </message>
    <message numerus="yes">
        <source>检查完毕：%n个文件不存在</source>
        <translation>
            <numerusform>Checked: %n file is missing</numerusform>
            <numerusform>Checked: %n files are missing</numerusform>
        </translation>
    </message>
    <message>
        <source>导入参考文献...</source>
        <translation>Import references...</translation>
    </message>
    <message>
        <source>导入参考文献</source>
        <translation>Import references</translation>
    </message>
    <message>
        <source>参考文献 (*.bib *.bibtex *.ris *.json *.txt);;所有文件 (*)</source>
        <translation>References (*.bib *.bibtex *.ris *.json *.txt);;All files (*)</translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <source>文献超过 %1 条，只读取了前 %1 条。</source>
        <translation>more than %1 references; only the first %1 were read.</translation>
    </message>
    <message>
        <source>不是本平台的文献：</source>
        <translation>Not the platform&apos;s: </translation>
    </message>
    <message>
        <source>没有 DOI：</source>
        <translation>Without a DOI: </translation>
    </message>
    <message>
        <source>导入参考文献：加入下载列表 %1 条；下载列表中已有 %2 条；以前已下载 %3 条；不是本平台的文献 %4 条；没有 DOI 的文献 %5 条。</source>
        <translation>Imported references: %1 added to the download list; %2 already listed; %3 downloaded before; %4 not the platform&apos;s; %5 without a DOI.</translation>
    </message>
    <message>
        <source>无法读取的文件：</source>
        <translation>Files that could not be read:</translation>
    </message>
    <message>
        <source>未加入的文献：</source>
        <translation>References not added:</translation>
    </message>
    <message>
        <source>……另有 %1 条</source>
        <translation>… and %1 more</translation>
    </message>
    <message>
        <source>要把未加入的 %1 条文献复制到剪贴板吗？</source>
        <translation>Copy the %1 references not added to the clipboard?</translation>
    </message>
    <message>
        <source>没有回应（网络不通或超时）</source>
        <translation>no answer (network down or timed out)</translation>
    </message>
    <message>
        <source>服务器回答 HTTP %1</source>
        <translation>the server answered HTTP %1</translation>
    </message>
    <message>
        <source>读取超时</source>
        <translation>reading timed out</translation>
    </message>
    <message>
        <source>页面太大（超过 %1 MB）</source>
        <translation>the page is too large (over %1 MB)</translation>
    </message>
    <message>
        <source>读取中断</source>
        <translation>reading broke off</translation>
    </message>
    <message>
        <source>打开的是登录页：请先用“网页登录”登录</source>
        <translation>a sign-in page came: log in with “Web login” first</translation>
    </message>
    <message>
        <source>还在按题名查找上次导入的文献：请等它结束，或按“停止下载”停止它，再导入参考文献。</source>
        <translation>The references of the last import are still being looked up by their titles: wait until that ends, or stop it with “Stop downloading”, then import references.</translation>
    </message>
    <message>
        <source>按题名查找没有 DOI 的文献：第 %1 条，共 %2 条（“停止下载”可停止）</source>
        <translation>Looking up references without a DOI by their titles: %1 of %2 (“Stop downloading” stops it)</translation>
    </message>
    <message>
        <source>没有 DOI（检索页未能打开）：</source>
        <translation>Without a DOI (the search page did not open): </translation>
    </message>
    <message>
        <source>没有 DOI（按题名未找到）：</source>
        <translation>Without a DOI (not found by its title): </translation>
    </message>
    <message>
        <source>没有 DOI（未查找）：</source>
        <translation>Without a DOI (not looked up): </translation>
    </message>
    <message>
        <source>没有 DOI 的文献按题名在平台的检索页查找了 %1 条，找到 %2 条。</source>
        <translation>References without a DOI looked up by their titles on the platform&apos;s search page: %1, found: %2.</translation>
    </message>
    <message>
        <source>按题名查找已停止：%1 条中查找到第 %2 条。</source>
        <translation>Looking up by titles was stopped after %2 of %1.</translation>
    </message>
    <message>
        <source>检索页有 %1 次未能打开：%2</source>
        <translation>The search page did not open %1 times: %2</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>……另有 %1 个文件</source>
        <translation>… and %1 more files</translation>
    </message>
</context>
<context>
    <name>Lunovex::fIEcache</name>
    <message>
        <source>IE浏览器Cookie 缓存和历史列表</source>
        <translation>Browser cache</translation>
    </message>
    <message>
        <source>用户名</source>
        <translation>User name</translation>
    </message>
    <message>
        <source>文件夹</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>查看我的缓存</source>
        <translation>View my cache</translation>
    </message>
    <message>
        <source>查看所有用户缓存</source>
        <translation>View all users&apos; caches</translation>
    </message>
    <message>
        <source>删除所选文件</source>
        <translation>Delete selected files</translation>
    </message>
    <message>
        <source>全部删除</source>
        <translation>Delete all</translation>
    </message>
    <message>
        <source>复制选中...</source>
        <translation>Copy selected...</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>IE缓存清空完毕！</source>
        <translation>The browser cache has been cleared!</translation>
    </message>
    <message>
        <source>用户:</source>
        <translation>User: </translation>
    </message>
    <message numerus="yes">
        <source>出错!!!共有%n 个文件</source>
        <translation>
            <numerusform>Error! %n file</numerusform>
            <numerusform>Error! %n files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>共有%n 个文件</source>
        <translation>
            <numerusform>%n file</numerusform>
            <numerusform>%n files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>复制文件：%n 个文件...</source>
        <translation>
            <numerusform>Copy %n file...</numerusform>
            <numerusform>Copy %n files...</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Lunovex::fLibrary</name>
    <message>
        <source>已下载文献库</source>
        <translation>Library of downloaded articles</translation>
    </message>
    <message>
        <source>筛选：</source>
        <translation>Filter:</translation>
    </message>
    <message>
        <source>双击鼠标：打开文件</source>
        <translation>Double-click: open the file</translation>
    </message>
    <message>
        <source>打开文件</source>
        <translation>Open the file</translation>
    </message>
    <message>
        <source>打开所在文件夹</source>
        <translation>Open the containing folder</translation>
    </message>
    <message>
        <source>导出RIS...</source>
        <translation>Export RIS...</translation>
    </message>
    <message>
        <source>导出BibTeX...</source>
        <translation>Export BibTeX...</translation>
    </message>
    <message>
        <source>导出CSL-JSON...</source>
        <translation>Export CSL-JSON...</translation>
    </message>
    <message>
        <source>删除记录</source>
        <translation>Forget</translation>
    </message>
    <message>
        <source>从文献库中删除选中的记录，文件不删除</source>
        <translation>Forget the selected records; the files stay</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>文献库暂时无法打开（可能正被其他程序使用，或磁盘拒绝读写）。</source>
        <translation>The library cannot be opened now (another program may be using it, or the disk refuses it).</translation>
    </message>
    <message>
        <source>正在读取文献库…</source>
        <translation>Reading the library…</translation>
    </message>
    <message>
        <source>共%1条</source>
        <translation>%1 records</translation>
    </message>
    <message>
        <source>%1条 / 共%2条</source>
        <translation>%1 of %2 records</translation>
    </message>
    <message>
        <source>请先在列表中选中文献。</source>
        <translation>Select articles in the list first.</translation>
    </message>
    <message>
        <source>要从文献库中删除选中的%1条记录吗？文件不会被删除。</source>
        <translation>Forget the %1 selected records? The files are not deleted.</translation>
    </message>
    <message>
        <source>未能删除记录：文献库正被其他程序使用，或磁盘拒绝写入。</source>
        <translation>The records were not forgotten: another program is using the library, or the disk refuses the write.</translation>
    </message>
    <message>
        <source>列表中没有可导出的文献。</source>
        <translation>The list shows no articles to export.</translation>
    </message>
    <message>
        <source>文献库由更新的版本创建，本版本无法打开。</source>
        <translation>The library was made by a newer version; this version cannot open it.</translation>
    </message>
    <message>
        <source>标题、作者、期刊、DOI或全文（多个词：同时包含；&quot;短语&quot;：整个短语）</source>
        <translation>Title, authors, journal, DOI or full text (several words: all of them; &quot;a phrase&quot;: the phrase)</translation>
    </message>
    <message>
        <source>导入PDF...</source>
        <translation>Import PDFs...</translation>
    </message>
    <message>
        <source>把电脑上已有的PDF文件加入文献库（不复制文件）；也可以把文件或文件夹拖到本窗口</source>
        <translation>Add PDFs you already have to the library (they are not copied); you can also drop files or folders onto this window</translation>
    </message>
    <message>
        <source>取消导入</source>
        <translation>Cancel import</translation>
    </message>
    <message>
        <source>选择要导入的PDF文件所在的文件夹（包括子文件夹）：</source>
        <translation>Choose the folder of the PDFs to import (its subfolders included):</translation>
    </message>
    <message>
        <source>正在导入PDF，请等导入结束或取消以后再导入。</source>
        <translation>PDFs are being imported. Wait until the import ends, or cancel it, before importing again.</translation>
    </message>
    <message>
        <source>导入已取消。</source>
        <translation>Import cancelled. </translation>
    </message>
    <message>
        <source>正在导入PDF：%1/%2</source>
        <translation>Importing PDFs: %1/%2</translation>
    </message>
    <message>
        <source>导入完成：</source>
        <translation>Import finished. </translation>
    </message>
    <message>
        <source>无法读取的文件夹%1个，其中的文件没有导入。</source>
        <translation> Folders that cannot be read: %1; their files were not imported.</translation>
    </message>
    <message>
        <source>（全文索引中，还有%1篇）</source>
        <translation> (indexing the full text: %1 to go)</translation>
    </message>
    <message>
        <source>新增%1篇；已在文献库中%2篇；无法打开的文件%3个；不是PDF文件%4个；无法读取的PDF%5个</source>
        <translation>Added: %1; already in the library: %2; files that cannot be opened: %3; not PDF files: %4; PDFs that cannot be read: %5</translation>
    </message>
    <message>
        <source>；未能确定DOI的文件%1个</source>
        <translation>; files whose DOI could not be determined: %1</translation>
    </message>
    <message>
        <source>。</source>
        <translation>.</translation>
    </message>
</context>
<context>
    <name>Lunovex::fOption</name>
    <message>
        <source>下载方式：</source>
        <translation>Download method:</translation>
    </message>
    <message>
        <source>下载方式一 (支持HTTP，单线程，代理服务器下载)</source>
        <translation>Method one (HTTP, one thread, proxy server supported)</translation>
    </message>
    <message>
        <source>下载方式二 (支持HTTP，多线程下载)</source>
        <translation>Method two (HTTP, several threads)</translation>
    </message>
    <message>
        <source>下载使用代理服务器</source>
        <translation>Download through a proxy server</translation>
    </message>
    <message>
        <source>地址：</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>端口：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>(如：proxy.example.com 或者 192.0.2.10)</source>
        <translation>(e.g. proxy.example.com or 192.0.2.10)</translation>
    </message>
    <message>
        <source>(如：3128 或者 80 等等)</source>
        <translation>(e.g. 3128 or 80)</translation>
    </message>
    <message>
        <source>下载文件大小不超过：       MB</source>
        <translation>Largest file to download:       MB</translation>
    </message>
    <message>
        <source>提取网页信息时，提示下载保存路径</source>
        <translation>Ask for the save folder when taking articles from a page</translation>
    </message>
    <message>
        <source>跳过以前下载过的文献</source>
        <translation>Skip articles downloaded before</translation>
    </message>
    <message>
        <source>下载后从文章网页读取作者、期刊和年份</source>
        <translation>After a download, read the authors, journal and year from the article&apos;s web page</translation>
    </message>
    <message>
        <source>设置本软件内嵌浏览器模拟版本号</source>
        <translation>Emulation level of the embedded browser</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>(修改IE版本以后，需要重启软件才能生效！)</source>
        <translation>(A changed level applies from the next start!)</translation>
    </message>
    <message>
        <source>(内嵌浏览器为Chromium：此版本号只作记录，不改变网页显示。)</source>
        <translation>(The embedded browser is Chromium: the level is only recorded and does not change how pages show.)</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>代理服务器网址或者端口格式不对！</source>
        <translation>The proxy server&apos;s address or port is not valid!</translation>
    </message>
    <message>
        <source>界面语言：</source>
        <translation>Interface language:</translation>
    </message>
    <message>
        <source>中文</source>
        <translation>中文</translation>
    </message>
    <message>
        <source>(重新启动软件后生效)</source>
        <translation>(takes effect at the next start)</translation>
    </message>
    <message>
        <source>“下载文件大小不超过”必须是大于0的数字（MB）！</source>
        <translation>“Largest file to download” must be a number greater than 0 (MB)!</translation>
    </message>
    <message>
        <source>下载结束时通知桌面，下载时在程序图标上显示进度</source>
        <translation>Tell the desktop when downloads end, and show their progress on the program&apos;s icon</translation>
    </message>
</context>
<context>
    <name>Lunovex::fSeleFileSavePath</name>
    <message>
        <source>选择下载保存路径－辰星软件</source>
        <translation>Choose the save folder - Chenxing Software</translation>
    </message>
    <message>
        <source>保存到文件夹：</source>
        <translation>Save to folder:</translation>
    </message>
    <message>
        <source>保存文件名为：</source>
        <translation>Name the files by:</translation>
    </message>
    <message>
        <source>原文件名</source>
        <translation>Original file name</translation>
    </message>
    <message>
        <source>文章标题名称</source>
        <translation>Article title</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>请选择要浏览的文件夹:</source>
        <translation>Choose a folder:</translation>
    </message>
    <message>
        <source>请输入完整的文件夹路径！</source>
        <translation>Enter the full path of a folder!</translation>
    </message>
    <message>
        <source>文件夹设置错误！</source>
        <translation>The folder is not valid!</translation>
    </message>
</context>
<context>
    <name>Lunovex::fWebSearch</name>
    <message>
        <source>分析下载</source>
        <translation>Analyse and download</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>自动分析未分析项</source>
        <translation>Analyse new entries automatically</translation>
    </message>
    <message>
        <source>正在分析，请稍候...</source>
        <translation>Analysing, please wait...</translation>
    </message>
    <message>
        <source>加入</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>分析未分析项</source>
        <translation>Analyse new entries</translation>
    </message>
    <message>
        <source>分析失败项</source>
        <translation>Analyse failed entries</translation>
    </message>
    <message>
        <source>分析选中项</source>
        <translation>Analyse selected entries</translation>
    </message>
    <message>
        <source>分析全部</source>
        <translation>Analyse all</translation>
    </message>
    <message>
        <source>列表没有数据哦！</source>
        <translation>The list is empty!</translation>
    </message>
    <message>
        <source>正在分析,请稍候...</source>
        <translation>Analysing, please wait...</translation>
    </message>
    <message>
        <source>Marlow &amp; Vance 马洛-万斯数据检索分析</source>
        <translation>Marlow &amp; Vance search and analysis</translation>
    </message>
    <message>
        <source>访问历史：</source>
        <translation>History:</translation>
    </message>
    <message>
        <source>点击网址，打开历史网页</source>
        <translation>Choose an address to open it again</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>禁止浏览器弹出脚本提示</source>
        <translation>Silence the pages&apos; script dialogs</translation>
    </message>
    <message>
        <source>Marlow &amp; Vance 数据检索</source>
        <translation>Marlow &amp; Vance search</translation>
    </message>
    <message>
        <source>浏览(&amp;B)</source>
        <translation>&amp;Browse</translation>
    </message>
    <message>
        <source>打开Marlow &amp;&amp; Vance查询首页</source>
        <translation>Open the Marlow &amp;&amp; Vance search page</translation>
    </message>
    <message>
        <source>打开指定网址...</source>
        <translation>Open an address...</translation>
    </message>
    <message>
        <source>打开本地网页文件</source>
        <translation>Open a local web page...</translation>
    </message>
    <message>
        <source>后退</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>前进</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>关闭本窗口</source>
        <translation>Close this window</translation>
    </message>
    <message>
        <source>工具(&amp;T)</source>
        <translation>&amp;Tools</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>设置下载保存路径</source>
        <translation>Set the save folder...</translation>
    </message>
    <message>
        <source>打开下载窗口</source>
        <translation>Open the download window</translation>
    </message>
    <message>
        <source>查看IE浏览器缓存</source>
        <translation>View the browser cache...</translation>
    </message>
    <message>
        <source>清空IE浏览器缓存</source>
        <translation>Clear the browser cache</translation>
    </message>
    <message>
        <source>网页源码另存为</source>
        <translation>Save the page source as...</translation>
    </message>
    <message>
        <source>显示当前网址</source>
        <translation>Show the current address</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>关于(&amp;A)</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>最新版本</source>
        <translation>Latest version</translation>
    </message>
    <message>
        <source>使用方法</source>
        <translation>How to use</translation>
    </message>
    <message>
        <source>售后服务</source>
        <translation>Support</translation>
    </message>
    <message>
        <source>作者网站</source>
        <translation>Author&apos;s websites</translation>
    </message>
    <message>
        <source>辰星软件</source>
        <translation>Chenxing Software</translation>
    </message>
    <message>
        <source>墨舟软件</source>
        <translation>Mozhou Software</translation>
    </message>
    <message>
        <source>软件定制</source>
        <translation>Custom software</translation>
    </message>
    <message>
        <source>请输入需要打开的网址：</source>
        <translation>Enter the address to open:</translation>
    </message>
    <message>
        <source>请输入...</source>
        <translation>Open an address</translation>
    </message>
    <message>
        <source>已经保存！</source>
        <translation>Saved!</translation>
    </message>
    <message>
        <source>1、点击菜单“浏览” =&gt; “打开Marlow &amp;&amp; Vance查询首页”；</source>
        <translation>1. Choose Browse =&gt; Open the Marlow &amp; Vance search page;</translation>
    </message>
    <message>
        <source>2、输入关键词检索，出现检索结果界面；</source>
        <translation>2. Search with your keywords until the result page shows;</translation>
    </message>
    <message>
        <source>3、点击按钮“加入本页到列表”或者“加入全部到列表”；</source>
        <translation>3. Press &quot;Add this page&quot; or &quot;Add all pages&quot;;</translation>
    </message>
    <message>
        <source>4、点击按钮“分析下载”，弹出菜单，点击任意菜单，如“分析全部”，弹出下载窗口；</source>
        <translation>4. Press &quot;Analyse and download&quot; and choose a command from its menu, such as &quot;Analyse all&quot;: the download window opens;</translation>
    </message>
    <message>
        <source>5、下载方式有1，2两种，自行看情况选择，点击“开始下载”按钮，就可以下载回全部pdf文件。</source>
        <translation>5. Choose download method one or two as suits you and press &quot;Start downloading&quot;: every PDF is downloaded.</translation>
    </message>
    <message>
        <source>6、你也可以通过第三方网站进入Marlow &amp;&amp; Vance查询首页，点击菜单“浏览”=&gt;“打开指定网址...”，然后输入第三方网站的网址。</source>
        <translation>6. You may also reach the Marlow &amp; Vance search page through another site: choose Browse =&gt; Open an address... and enter that site&apos;s address.</translation>
    </message>
    <message>
        <source>7、网页里面的文章后面，必须有“Open URL”图标，方可下载，否则就代表你的网站账号，没有下载pdf全文的权限。</source>
        <translation>7. Only articles shown with the &quot;Open URL&quot; icon can be downloaded; without it, your account may not download the PDF full text.</translation>
    </message>
    <message>
        <source>8、测试账号网站账号， 请在IE浏览器登陆， 然后手动下载看看行不行，如果不能下载  当然在软件里面也无法下载。</source>
        <translation>8. To test your account, log in with a web browser and download an article by hand: what cannot be downloaded there cannot be downloaded here either.</translation>
    </message>
    <message>
        <source>软件使用方法</source>
        <translation>How to use this program</translation>
    </message>
    <message>
        <source>正在工作，停止以后才能关闭！</source>
        <translation>A task is running: stop it before closing!</translation>
    </message>
    <message>
        <source>待下载列表：</source>
        <translation>Harvest list:</translation>
    </message>
    <message>
        <source>导出数据...</source>
        <translation>Export...</translation>
    </message>
    <message>
        <source>加入本页到列表</source>
        <translation>Add this page</translation>
    </message>
    <message>
        <source>加入全部到列表</source>
        <translation>Add all pages</translation>
    </message>
    <message>
        <source>限速延时：        秒</source>
        <translation>Pause:        s</translation>
    </message>
    <message>
        <source>标题</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>分析状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>保存路径</source>
        <translation>Save folder</translation>
    </message>
    <message>
        <source>文章网址</source>
        <translation>Article address</translation>
    </message>
    <message>
        <source>清除(&amp;C)</source>
        <translation>&amp;Remove</translation>
    </message>
    <message>
        <source>清除选中项</source>
        <translation>Remove selected entries</translation>
    </message>
    <message>
        <source>清除成功项</source>
        <translation>Remove analysed entries</translation>
    </message>
    <message>
        <source>清除标题含指定字符项</source>
        <translation>Remove entries whose title contains...</translation>
    </message>
    <message>
        <source>清除标题不含指定字符项</source>
        <translation>Remove entries whose title does not contain...</translation>
    </message>
    <message>
        <source>清空全部</source>
        <translation>Clear all</translation>
    </message>
    <message>
        <source>正在工作，停止后方可排序！</source>
        <translation>A task is running: stop it before sorting!</translation>
    </message>
    <message>
        <source>正在分析，不能清除！</source>
        <translation>Analysis is running: nothing can be removed now!</translation>
    </message>
    <message>
        <source>请输入指定字符：</source>
        <translation>Enter the text:</translation>
    </message>
    <message>
        <source>您确定要清空辛辛苦苦搜索的列表数据吗？</source>
        <translation>Do you really want to clear the list you have harvested?</translation>
    </message>
    <message>
        <source>导出数据</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>保存的待下载列表已损坏，未能恢复，文件已移到：</source>
        <translation>The saved harvest list is damaged and was not restored; the file was moved to: </translation>
    </message>
    <message>
        <source>停止加入全部</source>
        <translation>Stop adding pages</translation>
    </message>
    <message>
        <source>已读取%1页，共加入%2项</source>
        <translation>Pages read: %1, entries added: %2</translation>
    </message>
    <message>
        <source>正在读取第%1页</source>
        <translation>Reading page %1</translation>
    </message>
    <message>
        <source>%1秒后读取下一页</source>
        <translation>Next page in %1 s</translation>
    </message>
    <message>
        <source>正在分析</source>
        <translation>Analysing</translation>
    </message>
    <message>
        <source>分析完成</source>
        <translation>Analysed</translation>
    </message>
    <message>
        <source>分析失败</source>
        <translation>Analysis failed</translation>
    </message>
    <message>
        <source>保存文件完毕：%1KB</source>
        <translation>File saved: %1 KB</translation>
    </message>
    <message numerus="yes">
        <source>上次的待下载列表中有%n项，要恢复吗？</source>
        <translation>
            <numerusform>The last harvest list has %n entry. Restore it?</numerusform>
            <numerusform>The last harvest list has %n entries. Restore them?</numerusform>
        </translation>
    </message>
    <message>
        <source>已下载文献库...</source>
        <translation>Library of downloaded articles...</translation>
    </message>
    <message>
        <source>本页没有可下载全文的文章</source>
        <translation>This page has no article with its full text to take</translation>
    </message>
    <message numerus="yes">
        <source>本页的%n篇全文文章都已在列表中</source>
        <translation>
            <numerusform>The full-text article of this page is in the list already</numerusform>
            <numerusform>All %n full-text articles of this page are in the list already</numerusform>
        </translation>
    </message>
    <message>
        <source>本页加入%1项，另有%2项已在列表中</source>
        <translation>Added from this page: %1 (already in the list: %2)</translation>
    </message>
    <message numerus="yes">
        <source>本页加入%n项</source>
        <translation>
            <numerusform>Added %n entry from this page</numerusform>
            <numerusform>Added %n entries from this page</numerusform>
        </translation>
    </message>
    <message>
        <source>分析已停止</source>
        <translation>Analysis stopped</translation>
    </message>
    <message>
        <source>%1：加入下载列表%2项，下载列表中已有%3项，%4项无法加入（不是网址）</source>
        <translation>%1: added to the download list: %2, already in it: %3, not web addresses: %4</translation>
    </message>
    <message>
        <source>%1：加入下载列表%2项，下载列表中已有%3项</source>
        <translation>%1: added to the download list: %2, already in it: %3</translation>
    </message>
    <message numerus="yes">
        <source>……等%n项</source>
        <translation>
            <numerusform>… %n entry in all</numerusform>
            <numerusform>… %n entries in all</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>下载列表中已有所选的%n项，没有加入新的项（它们保留原来的保存路径）：</source>
        <translation>
            <numerusform>The download list already holds the entry chosen; nothing new was added (it keeps its folder):</numerusform>
            <numerusform>The download list already holds the %n entries chosen; nothing new was added (they keep their folders):</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Lunovex::frmAbout</name>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>版本:%1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>最新版本：V%1</source>
        <translation>Latest version: %1</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;%1&quot;&gt;软件主页&lt;/a&gt;&#x3000;&lt;a href=&quot;%2&quot;&gt;作者网站&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;%1&quot;&gt;Program home page&lt;/a&gt;  &lt;a href=&quot;%2&quot;&gt;Author&apos;s website&lt;/a&gt;</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;#suggestion&quot;&gt;给软件作者建议&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;#suggestion&quot;&gt;Send a suggestion to the author&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Qt %1，Chromium %2</source>
        <translation>Qt %1, Chromium %2</translation>
    </message>
    <message>
        <source>系统信息：%1
系统位数：%2位
内嵌浏览器模拟版本：%3</source>
        <translation>System: %1
System type: %2-bit
Browser emulation level: %3</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>PathNames</name>
    <message>
        <source>文件夹名称有误！不能创建文件夹！</source>
        <translation>The folder name is not valid! The folder cannot be created!</translation>
    </message>
</context>
<context>
    <name>Product</name>
    <message>
        <source>Marlow &amp; Vance 文献下载器</source>
        <translation>Marlow &amp; Vance Article Downloader</translation>
    </message>
    <message>
        <source>%1-%2</source>
        <translation>%1 - %2</translation>
    </message>
</context>
<context>
    <name>ReferenceReading</name>
    <message>
        <source>第 %1 行</source>
        <translation>line %1</translation>
    </message>
    <message>
        <source>文件里没有 BibTeX 条目（应以“@article{”这样的行开始）。</source>
        <translation>The file holds no BibTeX entry (one begins with a line such as &quot;@article{&quot;).</translation>
    </message>
    <message>
        <source>括号嵌套过深</source>
        <translation>braces nested too deep</translation>
    </message>
    <message>
        <source>条目没有结束（缺少右括号）</source>
        <translation>the entry never ends (a closing brace is missing)</translation>
    </message>
    <message>
        <source>BibTeX 文件已损坏：%1：%2。</source>
        <translation>The BibTeX file is damaged: %1: %2.</translation>
    </message>
    <message>
        <source>这里应是“字段 = 值”</source>
        <translation>&quot;field = value&quot; expected here</translation>
    </message>
    <message>
        <source>值没有结束</source>
        <translation>the value never ends</translation>
    </message>
    <message>
        <source>这里应是一个值</source>
        <translation>a value expected here</translation>
    </message>
    <message>
        <source>值后面应是逗号或右括号</source>
        <translation>a comma or a closing brace expected after the value</translation>
    </message>
    <message>
        <source>右括号多余</source>
        <translation>a closing brace too many</translation>
    </message>
    <message>
        <source>文件里没有 RIS 记录（每条记录应以“TY  - ”开始）。</source>
        <translation>The file holds no RIS record (each begins with &quot;TY  - &quot;).</translation>
    </message>
    <message>
        <source>CSL-JSON 文件已损坏：%1：%2。</source>
        <translation>The CSL-JSON file is damaged: %1: %2.</translation>
    </message>
    <message>
        <source>文件不是 CSL-JSON：其中没有文献条目。</source>
        <translation>The file is no CSL-JSON: it holds no reference.</translation>
    </message>
    <message>
        <source>文件里没有找到 DOI 或网址。</source>
        <translation>No DOI or web address was found in the file.</translation>
    </message>
    <message>
        <source>文件太大（超过 %1 MB），不像是参考文献文件。</source>
        <translation>The file is too large (over %1 MB) to be a reference file.</translation>
    </message>
    <message>
        <source>这不是文本文件，不像是参考文献文件。</source>
        <translation>This is no text file, and does not look like a reference file.</translation>
    </message>
    <message>
        <source>文件是空的。</source>
        <translation>The file is empty.</translation>
    </message>
    <message>
        <source>文件不存在。</source>
        <translation>The file does not exist.</translation>
    </message>
    <message>
        <source>这是一个文件夹，不是参考文献文件。</source>
        <translation>This is a folder, not a reference file.</translation>
    </message>
    <message>
        <source>这不是普通文件（是设备或管道），无法读取。</source>
        <translation>This is no regular file (a device or a pipe) and cannot be read.</translation>
    </message>
    <message>
        <source>无法打开文件：%1</source>
        <translation>Cannot open the file: %1</translation>
    </message>
</context>
<context>
    <name>SaveNaming</name>
    <message>
        <source>未命名</source>
        <translation>untitled</translation>
    </message>
</context>
<context>
    <name>ScriptCommands</name>
    <message>
        <source>无法写入文件 %1：%2</source>
        <translation>cannot write %1: %2</translation>
    </message>
    <message>
        <source>没有可以查找的词：%1</source>
        <translation>no words to look for: %1</translation>
    </message>
    <message>
        <source>文献库还没有记录（%1 不存在）。</source>
        <translation>the library holds no records yet (%1 does not exist).</translation>
    </message>
    <message>
        <source>文献库已损坏，已移到：%1</source>
        <translation>the library is damaged and was moved to: %1</translation>
    </message>
    <message>
        <source>文献库由更新的版本创建，本版本无法读取：%1</source>
        <translation>the library was made by a newer version, which this one cannot read: %1</translation>
    </message>
    <message>
        <source>无法读取文献库：%1</source>
        <translation>cannot read the library: %1</translation>
    </message>
</context>
<context>
    <name>ShellHelpers</name>
    <message>
        <source>文件不存在！</source>
        <translation>The file does not exist!</translation>
    </message>
    <message>
        <source>软件名称：%1 姓名：           Email：            联系地址：            邮编：               电话：                     日期：%2</source>
        <translation>Program: %1  Name:            Email:            Address:            Postcode:            Telephone:            Date: %2</translation>
    </message>
    <message>
        <source>我要对[%1]提建议</source>
        <translation>A suggestion for [%1]</translation>
    </message>
    <message>
        <source>文件夹不存在！</source>
        <translation>The folder does not exist!</translation>
    </message>
    <message>
        <source>打开失败！</source>
        <translation>Could not open it!</translation>
    </message>
    <message>
        <source>没有找到桌面的打开程序%1（请安装xdg-utils）。</source>
        <translation>The desktop&apos;s opener %1 was not found (install xdg-utils).</translation>
    </message>
    <message>
        <source>桌面没有回答（%1）。</source>
        <translation>The desktop did not answer (%1).</translation>
    </message>
    <message>
        <source>桌面没有指定打开纯文本文件的程序。</source>
        <translation>The desktop names no program for plain text files.</translation>
    </message>
    <message>
        <source>找不到桌面指定的程序%1。</source>
        <translation>The program the desktop names, %1, was not found.</translation>
    </message>
    <message>
        <source>桌面指定的纯文本程序%1要在终端里运行，但没有终端程序（x-terminal-emulator）。</source>
        <translation>The desktop&apos;s program for plain text, %1, runs in a terminal, and there is no terminal (x-terminal-emulator).</translation>
    </message>
    <message>
        <source>无法启动%1。</source>
        <translation>%1 could not be started.</translation>
    </message>
    <message>
        <source>桌面找不到它。</source>
        <translation>The desktop did not find it.</translation>
    </message>
    <message>
        <source>桌面没有能打开它的程序。</source>
        <translation>The desktop has no program that opens it.</translation>
    </message>
    <message>
        <source>桌面打开它的程序出错了。</source>
        <translation>The program the desktop opened it with failed.</translation>
    </message>
    <message>
        <source>桌面的打开程序意外终止。</source>
        <translation>The desktop&apos;s opener ended unexpectedly.</translation>
    </message>
    <message>
        <source>桌面无法打开它。</source>
        <translation>The desktop could not open it.</translation>
    </message>
    <message>
        <source>桌面的回答：%1</source>
        <translation>The desktop&apos;s answer: %1</translation>
    </message>
</context>
<context>
    <name>uXMLHTTP</name>
    <message>
        <source>客户必须继续发出请求</source>
        <translation>Continue: the client should go on with its request</translation>
    </message>
    <message>
        <source>客户要求服务器根据请求转换HTTP协议版本</source>
        <translation>Switching protocols at the client&apos;s request</translation>
    </message>
    <message>
        <source>交易成功</source>
        <translation>OK: the request succeeded</translation>
    </message>
    <message>
        <source>提示知道新文件的URL</source>
        <translation>Created: the new resource has an address</translation>
    </message>
    <message>
        <source>接受和处理?但处理未完成</source>
        <translation>Accepted, but not yet processed</translation>
    </message>
    <message>
        <source>返回信息不确定或不完整</source>
        <translation>Non-authoritative information</translation>
    </message>
    <message>
        <source>请求收到，但返回信息为空</source>
        <translation>No content: the request succeeded with nothing to return</translation>
    </message>
    <message>
        <source>服务器完成了请求，用户代理必须复位当前已经浏览过的文件</source>
        <translation>Reset content: the request succeeded, reset the document</translation>
    </message>
    <message>
        <source>服务器已经完成了部分用户的GET请求</source>
        <translation>Partial content: part of the resource was sent</translation>
    </message>
    <message>
        <source>请求的资源可在多处得到</source>
        <translation>Multiple choices: the resource is available in several places</translation>
    </message>
    <message>
        <source>删除请求数据</source>
        <translation>Moved permanently</translation>
    </message>
    <message>
        <source>在其他地址发现了请求数据</source>
        <translation>Found: the resource is at another address</translation>
    </message>
    <message>
        <source>建议客户访问其他URL或访问方式</source>
        <translation>See other: ask another address</translation>
    </message>
    <message>
        <source>客户端已经执行了GET，但文件未变化</source>
        <translation>Not modified since the last request</translation>
    </message>
    <message>
        <source>请求的资源必须从服务器指定的地址得到</source>
        <translation>Use proxy: the resource must be asked through the given proxy</translation>
    </message>
    <message>
        <source>前一版本HTTP中使用的代码，现行版本中不再使用</source>
        <translation>A code of an earlier HTTP version, no longer used</translation>
    </message>
    <message>
        <source>申明请求的资源临时性删除</source>
        <translation>Temporary redirect</translation>
    </message>
    <message>
        <source>错误请求，如语法错误</source>
        <translation>Bad request, such as a syntax error</translation>
    </message>
    <message>
        <source>请求授权失败</source>
        <translation>Unauthorized: authentication failed</translation>
    </message>
    <message>
        <source>保留有效ChargeTo头响应</source>
        <translation>Payment required</translation>
    </message>
    <message>
        <source>请求不允许</source>
        <translation>Forbidden</translation>
    </message>
    <message>
        <source>没有发现文件?查询或URl</source>
        <translation>Not found: no such file, query or address</translation>
    </message>
    <message>
        <source>用户在Request -Line字段定义的方法不允许</source>
        <translation>Method not allowed</translation>
    </message>
    <message>
        <source>根据用户发送的Accept拖，请求资源不可访问</source>
        <translation>Not acceptable: no form of the resource matches the request&apos;s Accept headers</translation>
    </message>
    <message>
        <source>类似401，用户必须首先在代理服务器上得到授权</source>
        <translation>Proxy authentication required</translation>
    </message>
    <message>
        <source>客户端没有在用户指定的饿时间内完成请求</source>
        <translation>Request timeout: the request did not arrive in time</translation>
    </message>
    <message>
        <source>对当前资源状态，请求不能完成</source>
        <translation>Conflict with the current state of the resource</translation>
    </message>
    <message>
        <source>服务器上不再有此资源且无进一步的参考地址</source>
        <translation>Gone: the resource no longer exists and has no new address</translation>
    </message>
    <message>
        <source>服务器拒绝用户定义的Content -Length属性请求</source>
        <translation>Length required: the server refuses a request without Content-Length</translation>
    </message>
    <message>
        <source>一个或多个请求头字段在当前请求中错误</source>
        <translation>Precondition failed: a request header does not hold</translation>
    </message>
    <message>
        <source>请求的资源大于服务器允许的大小</source>
        <translation>Payload too large for the server</translation>
    </message>
    <message>
        <source>请求的资源URL长于服务器允许的长度</source>
        <translation>Address too long for the server</translation>
    </message>
    <message>
        <source>请求资源不支持请求项目格式</source>
        <translation>Unsupported media type</translation>
    </message>
    <message>
        <source>请求中包含Range请求头字段，在当前请求资源范围内没有range指示值，请求也不包含If-Range请求头字段</source>
        <translation>Range not satisfiable: the requested range lies outside the resource</translation>
    </message>
    <message>
        <source>服务器不满足请求Expect头字段指定的期望值，如果是代理服务器，可能是下一级服务器不能满足请求</source>
        <translation>Expectation failed: the Expect header cannot be met, here or further on</translation>
    </message>
    <message>
        <source>服务器产生内部错误</source>
        <translation>Internal server error</translation>
    </message>
    <message>
        <source>服务器不支持请求的函数</source>
        <translation>Not implemented: the server does not support the request</translation>
    </message>
    <message>
        <source>服务器暂时不可用，有时是为了防止发生系统过载</source>
        <translation>Bad gateway: the server is unavailable for the moment</translation>
    </message>
    <message>
        <source>服务器过载或暂停维修</source>
        <translation>Service unavailable: overloaded or down for maintenance</translation>
    </message>
    <message>
        <source>关口过载，服务器使用另一个关口或服务来响应用户，等待时间设定值较长</source>
        <translation>Gateway timeout: an upstream server did not answer in time</translation>
    </message>
    <message>
        <source>服务器不支持或拒绝支请求头中指定的HTTP版本</source>
        <translation>HTTP version not supported</translation>
    </message>
</context>
</TS>
