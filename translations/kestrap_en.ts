<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>KestrapPanel</name>
    <message>
        <source>Kestrap 舵机控制面板</source>
        <translation>Kestrap servo control panel</translation>
    </message>
    <message>
        <source>串口连接</source>
        <translation>Serial connection</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>连接状态</source>
        <translation>Link state</translation>
    </message>
    <message>
        <source>舵机角度</source>
        <translation>Servo angles</translation>
    </message>
    <message>
        <source>通道 0</source>
        <translation>Channel 0</translation>
    </message>
    <message>
        <source>通道 1</source>
        <translation>Channel 1</translation>
    </message>
    <message>
        <source>通道 2</source>
        <translation>Channel 2</translation>
    </message>
    <message>
        <source>通道 3</source>
        <translation>Channel 3</translation>
    </message>
    <message>
        <source>通道 4</source>
        <translation>Channel 4</translation>
    </message>
    <message>
        <source>通道 5</source>
        <translation>Channel 5</translation>
    </message>
    <message>
        <source>全部归中</source>
        <translation>Centre all</translation>
    </message>
    <message>
        <source>运行</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>周期 (秒)</source>
        <translation>Period (s)</translation>
    </message>
    <message>
        <source>&amp;GO</source>
        <translation>&amp;GO</translation>
    </message>
    <message>
        <source>运行中</source>
        <translation>Running</translation>
    </message>
    <message>
        <source>运行状态</source>
        <translation>Run state</translation>
    </message>
    <message>
        <source>单步</source>
        <translation>Single step</translation>
    </message>
    <message>
        <source>退出(&amp;Q)</source>
        <translation>&amp;Quit</translation>
    </message>
    <message>
        <source>步骤编程</source>
        <translation>Step programming</translation>
    </message>
    <message>
        <source>打开程序…</source>
        <translation>Open program…</translation>
    </message>
    <message>
        <source>打开另一个程序文件夹 (Ctrl+O)</source>
        <translation>Open another program folder (Ctrl+O)</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>步骤</source>
        <translation>Steps</translation>
    </message>
    <message>
        <source>步骤 1</source>
        <translation>Step 1</translation>
    </message>
    <message>
        <source>步骤 2</source>
        <translation>Step 2</translation>
    </message>
    <message>
        <source>步骤 3</source>
        <translation>Step 3</translation>
    </message>
    <message>
        <source>步骤 4</source>
        <translation>Step 4</translation>
    </message>
    <message>
        <source>步骤 5</source>
        <translation>Step 5</translation>
    </message>
    <message>
        <source>步骤 6</source>
        <translation>Step 6</translation>
    </message>
    <message>
        <source>步骤 7</source>
        <translation>Step 7</translation>
    </message>
    <message>
        <source>步骤 8</source>
        <translation>Step 8</translation>
    </message>
    <message>
        <source>步骤 9</source>
        <translation>Step 9</translation>
    </message>
    <message>
        <source>步骤 10</source>
        <translation>Step 10</translation>
    </message>
    <message>
        <source>步骤 11</source>
        <translation>Step 11</translation>
    </message>
    <message>
        <source>步骤 12</source>
        <translation>Step 12</translation>
    </message>
    <message>
        <source>步骤 13</source>
        <translation>Step 13</translation>
    </message>
    <message>
        <source>步骤 14</source>
        <translation>Step 14</translation>
    </message>
    <message>
        <source>步骤 15</source>
        <translation>Step 15</translation>
    </message>
    <message>
        <source>步骤 16</source>
        <translation>Step 16</translation>
    </message>
    <message>
        <source>步骤 17</source>
        <translation>Step 17</translation>
    </message>
    <message>
        <source>步骤 18</source>
        <translation>Step 18</translation>
    </message>
    <message>
        <source>步骤 19</source>
        <translation>Step 19</translation>
    </message>
    <message>
        <source>步骤 20</source>
        <translation>Step 20</translation>
    </message>
    <message>
        <source>指令</source>
        <translation>Instruction</translation>
    </message>
    <message>
        <source>生成指令</source>
        <translation>Generate</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>返回到步骤</source>
        <translation>Return to step</translation>
    </message>
    <message>
        <source>返回指令</source>
        <translation>Return</translation>
    </message>
    <message>
        <source>通道 0 重复定时器</source>
        <translation>Channel 0 repeat timer</translation>
    </message>
    <message>
        <source>通道 1 重复定时器</source>
        <translation>Channel 1 repeat timer</translation>
    </message>
    <message>
        <source>通道 2 重复定时器</source>
        <translation>Channel 2 repeat timer</translation>
    </message>
    <message>
        <source>通道 3 重复定时器</source>
        <translation>Channel 3 repeat timer</translation>
    </message>
    <message>
        <source>通道 4 重复定时器</source>
        <translation>Channel 4 repeat timer</translation>
    </message>
    <message>
        <source>通道 5 重复定时器</source>
        <translation>Channel 5 repeat timer</translation>
    </message>
    <message>
        <source>运行定时器</source>
        <translation>Run timer</translation>
    </message>
</context>
<context>
    <name>TrafficMonitor</name>
    <message>
        <source>Kestrap 通信监视器</source>
        <translation>Kestrap traffic monitor</translation>
    </message>
    <message>
        <source>通信记录</source>
        <translation>Traffic log</translation>
    </message>
    <message>
        <source>速率</source>
        <translation>Rates</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>保存到文件…</source>
        <translation>Save to file…</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>%1  %2  端口 %3  %4  | %5</source>
        <extracomment>The two directions are of one width, so that the columns line up.</extracomment>
        <translation>%1  %2  port %3  %4  | %5</translation>
    </message>
    <message>
        <source>发送 →</source>
        <translation>sent →</translation>
    </message>
    <message>
        <source>接收 ←</source>
        <translation>recv ←</translation>
    </message>
    <message>
        <source>发送 %1 B/s，接收 %2 B/s；端口未打开</source>
        <translation>Sent %1 B/s, received %2 B/s; no port open</translation>
    </message>
    <message>
        <source>发送 %1 B/s，接收 %2 B/s；端口 %3 已打开，%4 波特下每个方向最多 %5 B/s（发送占 %6%）</source>
        <translation>Sent %1 B/s, received %2 B/s; port %3 open, at %4 baud at most %5 B/s each way (sending uses %6%)</translation>
    </message>
    <message>
        <source>保存通信记录</source>
        <translation>Save the traffic log</translation>
    </message>
    <message>
        <source>文本文件 (*.txt)</source>
        <translation>Text files (*.txt)</translation>
    </message>
    <message>
        <source>无法保存到 %1：%2</source>
        <translation>Cannot save to %1: %2</translation>
    </message>
</context>
<context>
    <name>board</name>
    <message>
        <source>模拟舵机板</source>
        <translation>Simulated servo board</translation>
    </message>
</context>
<context>
    <name>board::BoardWindow</name>
    <message>
        <source>舵机 %1</source>
        <translation>Servo %1</translation>
    </message>
    <message>
        <source>通道 %1</source>
        <translation>Channel %1</translation>
    </message>
    <message>
        <source>通道%1→%2°</source>
        <translation>channel %1→%2°</translation>
    </message>
    <message>
        <source>指令结束</source>
        <translation>end of the step</translation>
    </message>
    <message>
        <source>未知 %1 字节</source>
        <translation>unknown bytes: %1</translation>
    </message>
    <message>
        <source>（未完，等待后面的字节）</source>
        <translation>(incomplete, waiting for the bytes that follow)</translation>
    </message>
    <message>
        <source>，</source>
        <extracomment>Between the readings of one chunk of bytes.</extracomment>
        <translation>, </translation>
    </message>
    <message>
        <source>模拟舵机板</source>
        <translation>Simulated servo board</translation>
    </message>
    <message>
        <source>舵机</source>
        <translation>Servos</translation>
    </message>
    <message>
        <source>收到的数据</source>
        <translation>Data received</translation>
    </message>
    <message>
        <source>关闭此窗口等于拔下舵机板：面板会收到连接中断的通知，之后可以重新连接。</source>
        <translation>Closing this window unplugs the board: the panel is told that the link was lost, and can connect again afterwards.</translation>
    </message>
    <message>
        <source>面板打开了端口</source>
        <translation>The panel opened the port</translation>
    </message>
    <message>
        <source>面板关闭了端口</source>
        <translation>The panel closed the port</translation>
    </message>
    <message>
        <source>舵机板已拔下</source>
        <translation>The board was unplugged</translation>
    </message>
    <message>
        <source>舵机板已重新插上：%1</source>
        <translation>The board was plugged in again: %1</translation>
    </message>
    <message>
        <source>%1 字节  %2
    %3
    → %4</source>
        <translation>%1 bytes  %2
    %3
    → %4</translation>
    </message>
    <message>
        <source>端口 %1  ·  已拔下</source>
        <translation>Port %1  ·  unplugged</translation>
    </message>
    <message>
        <source>端口 %1  ·  未连接：在面板上选择“模拟舵机板”并按“连接”</source>
        <translation>Port %1  ·  not connected: choose “Simulated servo board” on the panel and press “Connect”</translation>
    </message>
    <message>
        <source>端口 %1  ·  已连接
波特率 %2，线路最多 %3 字节/秒  ·  收到 %4 字节/秒，超出线路能力</source>
        <translation>Port %1  ·  connected
Baud rate %2, the line carries at most %3 bytes/s  ·  receiving %4 bytes/s, more than the line carries</translation>
    </message>
    <message>
        <source>端口 %1  ·  已连接
波特率 %2，线路最多 %3 字节/秒  ·  收到 %4 字节/秒</source>
        <translation>Port %1  ·  connected
Baud rate %2, the line carries at most %3 bytes/s  ·  receiving %4 bytes/s</translation>
    </message>
    <message>
        <source>舵机帧 %1  ·  步骤指令 %2（组 %3）  ·  未知字节 %4</source>
        <translation>Servo frames %1  ·  step texts %2 (groups %3)  ·  unknown bytes %4</translation>
    </message>
</context>
<context>
    <name>language</name>
    <message>
        <source>语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>找不到这个语言的翻译文件（%1），面板仍用原来的语言。请重新安装 Kestrap。</source>
        <translation>The translation for this language (%1) cannot be found; the panel keeps the language it had. Install Kestrap again.</translation>
    </message>
</context>
<context>
    <name>link</name>
    <message>
        <source>断开</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>找不到这个设备。请检查舵机板是否插好，或在“串口”中选择其他串口。</source>
        <translation>The device cannot be found. Check that the board is plugged in, or choose another port in “Serial port”.</translation>
    </message>
    <message>
        <source>这个串口正被另一个程序占用。请关闭那个程序后再按“连接”。</source>
        <translation>Another program is using this port. Close that program, then press “Connect” again.</translation>
    </message>
    <message>
        <source>这个设备不是串口。请在“串口”中选择一个串口。</source>
        <translation>This device is not a serial port. Choose a serial port in “Serial port”.</translation>
    </message>
    <message>
        <source>设备不接受所选的波特率等设置。请换一个波特率再试。</source>
        <translation>The device does not take the chosen baud rate or line settings. Choose another baud rate and try again.</translation>
    </message>
    <message>
        <source>请检查设备后再按“连接”。</source>
        <translation>Check the device, then press “Connect” again.</translation>
    </message>
    <message>
        <source>无法连接</source>
        <translation>Cannot connect</translation>
    </message>
    <message>
        <source>没有选择串口。请在“串口”中选择一个串口，或输入设备路径后按回车。</source>
        <translation>No serial port is chosen. Choose one in “Serial port”, or type a device path and press Enter.</translation>
    </message>
    <message>
        <source>无法打开串口 %1
%2</source>
        <translation>Cannot open the serial port %1
%2</translation>
    </message>
    <message>
        <source>无法打开串口 %1：%2
%3</source>
        <translation>Cannot open the serial port %1: %2
%3</translation>
    </message>
    <message>
        <source>与串口 %1 的连接中断了：%2
面板已断开连接。请检查舵机板和连接线，然后再按“连接”。</source>
        <translation>The link to the serial port %1 was lost: %2
The panel has disconnected. Check the board and its cable, then press “Connect” again.</translation>
    </message>
    <message>
        <source>与串口 %1 的连接中断了
面板已断开连接。请检查舵机板和连接线，然后再按“连接”。</source>
        <translation>The link to the serial port %1 was lost
The panel has disconnected. Check the board and its cable, then press “Connect” again.</translation>
    </message>
    <message>
        <source>连接中断</source>
        <translation>Link lost</translation>
    </message>
    <message>
        <source>当前用户没有使用这个串口的权限。请把用户加入 dialout 组（sudo usermod -aG dialout $USER），重新登录后再试。</source>
        <translation>This user may not use this serial port. Add the user to the group dialout (sudo usermod -aG dialout $USER), log in again and try again.</translation>
    </message>
    <message>
        <source>当前用户没有使用这个串口的权限。请向管理员申请该设备的读写权限。</source>
        <translation>This user may not use this serial port. Ask an administrator for the right to read and write the device.</translation>
    </message>
</context>
<context>
    <name>playback</name>
    <message>
        <source>（不是普通文件）</source>
        <translation>(not a plain file)</translation>
    </message>
    <message>
        <source>（无法读取：%1）</source>
        <translation>(cannot be read: %1)</translation>
    </message>
    <message>
        <source>→ 步骤 %1（无此步骤）</source>
        <translation>→ step %1 (no such step)</translation>
    </message>
    <message>
        <source>→ 步骤 %1</source>
        <translation>→ step %1</translation>
    </message>
    <message>
        <source>空</source>
        <translation>empty</translation>
    </message>
    <message>
        <source>%1（超过 90 字节）</source>
        <translation>%1 (more than 90 bytes)</translation>
    </message>
    <message>
        <source>无法读取步骤文件 %1：%2
这一步按空步骤处理，没有发送任何内容。本次自动运行中不再提示无法读取的步骤。</source>
        <translation>Cannot read the step file %1: %2
The step was played as an empty step; nothing was sent. For the rest of this run, steps that cannot be read are passed without a word.</translation>
    </message>
    <message>
        <source>无法读取步骤文件 %1：%2
这一步按空步骤处理，没有发送任何内容。</source>
        <translation>Cannot read the step file %1: %2
The step was played as an empty step; nothing was sent.</translation>
    </message>
    <message>
        <source>这不是一个普通文件（可能是管道、设备或文件夹），不能作为步骤读取。</source>
        <translation>it is not a plain file (a pipe, a device or a folder, perhaps) and cannot be read as a step.</translation>
    </message>
    <message>
        <source>读取步骤</source>
        <translation>Reading a step</translation>
    </message>
    <message>
        <source>S__TOP</source>
        <translation>S__TOP</translation>
    </message>
    <message>
        <source>__GO</source>
        <translation>__GO</translation>
    </message>
</context>
<context>
    <name>program</name>
    <message>
        <source>其中的 CODE 不是文件夹</source>
        <translation>its CODE is not a folder</translation>
    </message>
    <message>
        <source>打开程序</source>
        <translation>Open program</translation>
    </message>
    <message>
        <source>无法打开程序文件夹 %1：%2</source>
        <translation>Cannot open the program folder %1: %2</translation>
    </message>
    <message>
        <source>选择程序文件夹（其中的 CODE 文件夹保存步骤）</source>
        <translation>Choose a program folder (its folder CODE holds the steps)</translation>
    </message>
    <message>
        <source>选择文件夹…</source>
        <translation>Choose a folder…</translation>
    </message>
</context>
<context>
    <name>rs232</name>
    <message>
        <source>设备已不存在</source>
        <translation>the device is gone</translation>
    </message>
    <message>
        <source>设备已挂断</source>
        <translation>the device hung up</translation>
    </message>
</context>
<context>
    <name>steps</name>
    <message>
        <source>生成指令</source>
        <translation>Generate</translation>
    </message>
    <message>
        <source>保存步骤</source>
        <translation>Saving a step</translation>
    </message>
    <message>
        <source>指令太长：第一行最多 99 个字符，未保存。</source>
        <translation>The instruction is too long: its first line may hold at most 99 characters. Nothing was saved.</translation>
    </message>
    <message>
        <source>指令的第一行含有不能存入步骤文件的字符（如汉字），未保存。</source>
        <translation>The first line of the instruction holds characters that a step file cannot store (Chinese characters, say). Nothing was saved.</translation>
    </message>
    <message>
        <source>还未生成指令代码</source>
        <translation>No instruction has been made yet</translation>
    </message>
    <message>
        <source>无法保存步骤文件 %1：%2</source>
        <translation>Cannot save the step file %1: %2</translation>
    </message>
    <message>
        <source>无法创建文件夹 %1：%2</source>
        <translation>cannot make the folder %1: %2</translation>
    </message>
    <message>
        <source>已到达最后一步   </source>
        <translation>The last step has been reached</translation>
    </message>
</context>
</TS>
