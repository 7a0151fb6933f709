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
    <message>
        <source>运动设置…</source>
        <translation>Motion settings…</translation>
    </message>
    <message>
        <source>速度限制和各通道的行程限制（保存在程序文件夹的 kestrap.ini 中）</source>
        <translation>The speed limit and each channel&apos;s travel limits (kept in kestrap.ini in the program folder)</translation>
    </message>
    <message>
        <source>运行提示</source>
        <translation>Run notice</translation>
    </message>
    <message>
        <source>限速运动定时器</source>
        <translation>Paced move timer</translation>
    </message>
    <message>
        <source>保存到</source>
        <translation>Saves to</translation>
    </message>
    <message>
        <source>按“保存”时写入的步骤</source>
        <translation>The step that “Save” writes</translation>
    </message>
    <message>
        <source>在前面插入空步骤</source>
        <translation>Insert an empty step before</translation>
    </message>
    <message>
        <source>删除这一步</source>
        <translation>Delete this step</translation>
    </message>
    <message>
        <source>上移</source>
        <translation>Move up</translation>
    </message>
    <message>
        <source>下移</source>
        <translation>Move down</translation>
    </message>
    <message>
        <source>复制到下一步</source>
        <translation>Duplicate into the next step</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>重做</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>导出程序…</source>
        <translation>Export program…</translation>
    </message>
    <message>
        <source>导入程序…</source>
        <translation>Import program…</translation>
    </message>
    <message>
        <source>舵机板所接的串口。每次打开列表都会重新查找串口。</source>
        <translation>The serial port the board is on. The list looks for ports again each time it opens.</translation>
    </message>
    <message>
        <source>灯亮表示已连接。</source>
        <translation>Lit while Connected.</translation>
    </message>
    <message>
        <source>拖动指针转动舵机；或按回车后用方向键转动，按 Esc 结束。</source>
        <translation>Drag the needle to turn the servo, or press Enter and turn it with the arrow keys; Esc ends.</translation>
    </message>
    <message>
        <source>自动运行时每隔多少秒执行一步。</source>
        <translation>How many seconds pass between the steps of an automatic run.</translation>
    </message>
    <message>
        <source>开始自动运行；运行时按它停止。</source>
        <translation>Starts the automatic run; during a run it stops it.</translation>
    </message>
    <message>
        <source>灯亮表示运行中：从按 GO 到按 STOP。</source>
        <translation>Lit while Running: from GO until STOP.</translation>
    </message>
    <message>
        <source>执行勾选的步骤一次。</source>
        <translation>Plays the checked step once.</translation>
    </message>
    <message>
        <source>勾选的步骤是当前步骤。右键打开编辑程序的菜单。</source>
        <translation>The checked step is the current one. Its context menu edits the program.</translation>
    </message>
    <message>
        <source>一个步骤的指令，保存时存入当前步骤。</source>
        <translation>The instruction of a step, stored as the current step by Save.</translation>
    </message>
    <message>
        <source>把指令存为当前步骤，然后勾选下一步。</source>
        <translation>Stores the instruction as the current step, then checks the next one.</translation>
    </message>
    <message>
        <source>返回指令要跳到的步骤。</source>
        <translation>The step a return instruction jumps to.</translation>
    </message>
</context>
<context>
    <name>SettingsPanel</name>
    <message>
        <source>运动设置</source>
        <translation>Motion settings</translation>
    </message>
    <message>
        <source>速度限制</source>
        <translation>Speed limit</translation>
    </message>
    <message>
        <source>速度</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source> 度/秒</source>
        <translation> °/s</translation>
    </message>
    <message>
        <source>不限</source>
        <translation>No limit</translation>
    </message>
    <message>
        <source>单步、自动运行和全部归中时舵机转动的最快速度；0 为不限</source>
        <translation>The fastest the servos turn for Single step, automatic runs and Centre all; 0 for no limit</translation>
    </message>
    <message>
        <source>行程限制</source>
        <translation>Travel limits</translation>
    </message>
    <message>
        <source>最低</source>
        <translation>Lowest</translation>
    </message>
    <message>
        <source>最高</source>
        <translation>Highest</translation>
    </message>
    <message>
        <source>通道 0</source>
        <translation>Channel 0</translation>
    </message>
    <message>
        <source>通道 0 最低角度</source>
        <translation>Channel 0 lowest angle</translation>
    </message>
    <message>
        <source>通道 0 最高角度</source>
        <translation>Channel 0 highest angle</translation>
    </message>
    <message>
        <source>通道 1</source>
        <translation>Channel 1</translation>
    </message>
    <message>
        <source>通道 1 最低角度</source>
        <translation>Channel 1 lowest angle</translation>
    </message>
    <message>
        <source>通道 1 最高角度</source>
        <translation>Channel 1 highest angle</translation>
    </message>
    <message>
        <source>通道 2</source>
        <translation>Channel 2</translation>
    </message>
    <message>
        <source>通道 2 最低角度</source>
        <translation>Channel 2 lowest angle</translation>
    </message>
    <message>
        <source>通道 2 最高角度</source>
        <translation>Channel 2 highest angle</translation>
    </message>
    <message>
        <source>通道 3</source>
        <translation>Channel 3</translation>
    </message>
    <message>
        <source>通道 3 最低角度</source>
        <translation>Channel 3 lowest angle</translation>
    </message>
    <message>
        <source>通道 3 最高角度</source>
        <translation>Channel 3 highest angle</translation>
    </message>
    <message>
        <source>通道 4</source>
        <translation>Channel 4</translation>
    </message>
    <message>
        <source>通道 4 最低角度</source>
        <translation>Channel 4 lowest angle</translation>
    </message>
    <message>
        <source>通道 4 最高角度</source>
        <translation>Channel 4 highest angle</translation>
    </message>
    <message>
        <source>通道 5</source>
        <translation>Channel 5</translation>
    </message>
    <message>
        <source>通道 5 最低角度</source>
        <translation>Channel 5 lowest angle</translation>
    </message>
    <message>
        <source>通道 5 最高角度</source>
        <translation>Channel 5 highest angle</translation>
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
        <source>每秒最多转多少度；0 表示不限速。</source>
        <translation>The most degrees a servo turns in a second; 0 for no limit.</translation>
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
    <message>
        <source>……（来得太快，这里略过 %1 行没有显示）……</source>
        <translation>…… (coming too fast: %1 lines passed over here) ……</translation>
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
    <name>check</name>
    <message>
        <source>步骤 %1</source>
        <translation>Step %1</translation>
    </message>
    <message>
        <source>它不是普通文件（可能是管道、设备或文件夹）</source>
        <translation>it is not a plain file (a pipe, a device or a folder, perhaps)</translation>
    </message>
    <message>
        <source>步骤 %1（%2）无法读取：%3。播放时它按空步骤处理。</source>
        <translation>Step %1 (%2) cannot be read: %3. A run plays it as an empty step.</translation>
    </message>
    <message>
        <source>步骤 %1（%2）的第一行超过 90 个字节，只有前 90 个字节会发出。</source>
        <translation>The first line of step %1 (%2) is longer than 90 bytes: only the first 90 bytes are sent.</translation>
    </message>
    <message>
        <source>步骤 %1（%2）跳到步骤 %3，列表中没有这一步：运行会一直停在步骤 %1。</source>
        <translation>Step %1 (%2) jumps to step %3, which is not in the list: a run stays on step %1 for ever.</translation>
    </message>
    <message>
        <source>步骤 %1（%2）跳到步骤 %3，但步骤 %3 没有文件（%4）。</source>
        <translation>Step %1 (%2) jumps to step %3, but step %3 has no file (%4).</translation>
    </message>
    <message>
        <source>步骤 %1（%2）跳到步骤 %3，但步骤 %3 是空的。</source>
        <translation>Step %1 (%2) jumps to step %3, but step %3 is empty.</translation>
    </message>
    <message>
        <source>步骤 %1（%2）里有内容，但从步骤 %3 开始的运行永远不会到达它。</source>
        <translation>Step %1 (%2) holds something, but a run from step %3 never reaches it.</translation>
    </message>
    <message>
        <source>从步骤 %1 开始的运行最后一直重复 %2，其中没有一步让舵机转动。</source>
        <translation>A run from step %1 ends up repeating %2 for ever, and no step of it turns a servo.</translation>
    </message>
    <message>
        <source>步骤 %1（%2）要把通道 %3 转到 %4 度，超出了这个通道的行程限制（%5 到 %6 度）：播放时这一步不会发送，运行会停止。</source>
        <translation>Step %1 (%2) would turn channel %3 to %4 degrees, beyond the channel&apos;s travel limits (%5 to %6 degrees): played, the step is not sent and the run stops.</translation>
    </message>
    <message>
        <source>步骤 %1（%2）在同一步里先把通道 %3 转到 %4 度，紧接着又转到 %5 度，超过速度限制（每秒 %6 度）：播放时这一步不会发送，运行会停止。</source>
        <translation>Step %1 (%2) turns channel %3 to %4 degrees and straight after to %5 degrees in the same step, faster than the speed limit (%6 degrees a second): played, the step is not sent and the run stops.</translation>
    </message>
</context>
<context>
    <name>control</name>
    <message>
        <source>全部归中</source>
        <translation>Centre all</translation>
    </message>
    <message>
        <source>通道 %1 的行程限制为 %2 到 %3 度，不能转到中位 90 度。没有发送任何指令。</source>
        <translation>Channel %1 is limited to %2 to %3 degrees and cannot turn to the middle, 90 degrees. Nothing was sent.</translation>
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
    <message>
        <source>%1…%2（共 %3 个字节）</source>
        <translation>%1…%2 (%3 bytes in all)</translation>
    </message>
    <message>
        <source>（%1，进程号 %2）</source>
        <translation> (%1, process %2)</translation>
    </message>
    <message>
        <source>（进程号 %1）</source>
        <translation> (process %1)</translation>
    </message>
    <message>
        <source>（%1）</source>
        <translation> (%1)</translation>
    </message>
    <message>
        <source>这个串口正被另一个程序%1占用。请关闭那个程序后再按“连接”。</source>
        <translation>Another program%1 is using this port. Close that program, then press “Connect” again.</translation>
    </message>
    <message>
        <source>挡住这个串口的锁文件 %1 是一个已经结束的程序留下的，面板无权删除它。请删除这个文件（例如 sudo rm %1）后再按“连接”。</source>
        <translation>The lock file %1 that bars this port was left by a program that has ended, and the panel may not remove it. Remove that file (for example sudo rm %1), then press “Connect” again.</translation>
    </message>
    <message>
        <source>这个路径太长，不会是一个设备的路径。请在“串口”中选择一个串口，或输入设备的完整路径。</source>
        <translation>This path is too long to be a device&apos;s path. Choose a port in “Serial port”, or type the device&apos;s full path.</translation>
    </message>
    <message>
        <source>输入的内容不是一个设备路径（含有制表符等控制字符，或系统的文件名容纳不了的字符）。请在“串口”中选择一个串口，或输入设备的完整路径。</source>
        <translation>What was typed is not a device path (it holds control characters such as a tab, or characters that the system&apos;s file names cannot hold). Choose a port in “Serial port”, or type the device&apos;s full path.</translation>
    </message>
    <message>
        <source>设备已不存在</source>
        <translation>the device is gone</translation>
    </message>
    <message>
        <source>设备已挂断</source>
        <translation>the device hung up</translation>
    </message>
    <message>
        <source>%1已拔下（它的窗口关闭了），面板已断开连接。按“连接”即可重新连接它。</source>
        <translation>%1 was unplugged (its window was closed), so the panel has disconnected. Press Connect to connect to it again.</translation>
    </message>
</context>
<context>
    <name>motion</name>
    <message>
        <source>不是“名称=值”的形式</source>
        <translation>not of the form “name=value”</translation>
    </message>
    <message>
        <source>没有这个设置（[motion] 中只有 speed）</source>
        <translation>no such setting ([motion] holds only speed)</translation>
    </message>
    <message>
        <source>不是整数（应为 0 到 1000 的度/秒，0 表示不限速）</source>
        <translation>not a whole number (0 to 1000 degrees per second; 0 for no limit)</translation>
    </message>
    <message>
        <source>超出范围（应为 0 到 1000 的度/秒，0 表示不限速）</source>
        <translation>out of range (0 to 1000 degrees per second; 0 for no limit)</translation>
    </message>
    <message>
        <source>没有这个通道（通道为 channel0 到 channel5）</source>
        <translation>no such channel (the channels are channel0 to channel5)</translation>
    </message>
    <message>
        <source>没有这个设置（[limits] 中只有 channel0 到 channel5）</source>
        <translation>no such setting ([limits] holds only channel0 to channel5)</translation>
    </message>
    <message>
        <source>不是“最低角度,最高角度”两个整数（例如 20,160）</source>
        <translation>not two whole numbers “lowest angle,highest angle” (20,160, for example)</translation>
    </message>
    <message>
        <source>角度应在 0 到 180 之间</source>
        <translation>the angles must lie between 0 and 180</translation>
    </message>
    <message>
        <source>最低角度大于最高角度</source>
        <translation>the lowest angle is above the highest</translation>
    </message>
    <message>
        <source>
[%1] %2：%3</source>
        <translation>
[%1] %2: %3</translation>
    </message>
    <message>
        <source>设置文件 %1 中有不能使用的设置，这些设置已改用默认值：%2</source>
        <translation>The settings file %1 holds settings that cannot be used; their defaults are used instead:%2</translation>
    </message>
    <message>
        <source>
……还有 %1 处不能使用的设置没有列出，它们也都改用默认值。</source>
        <translation>
…and %1 more settings that cannot be used are not listed; they are at their defaults too.</translation>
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
    <message>
        <source>步骤 %1（%2）要把通道 %3 转到 %4 度，超出了这个通道的行程限制（%5 到 %6 度）。这一步没有发送。
自动运行已停止。</source>
        <translation>Step %1 (%2) would turn channel %3 to %4 degrees, beyond the channel&apos;s travel limits (%5 to %6 degrees). The step was not sent.
The automatic run has stopped.</translation>
    </message>
    <message>
        <source>步骤 %1（%2）要把通道 %3 转到 %4 度，超出了这个通道的行程限制（%5 到 %6 度）。这一步没有发送。</source>
        <translation>Step %1 (%2) would turn channel %3 to %4 degrees, beyond the channel&apos;s travel limits (%5 to %6 degrees). The step was not sent.</translation>
    </message>
    <message>
        <source>行程限制</source>
        <translation>Travel limits</translation>
    </message>
    <message>
        <source>周期 %1 秒对 %2 波特太短：这一步 %3 个字节要 %4 秒才能发完。每一步仍然完整、按顺序发出，下一步等上一步发完才发，所以运行比所设的周期慢。</source>
        <translation>A period of %1 s is too short for %2 baud: the %3 bytes of this step take %4 s to go out. Every step is still sent whole and in order, each after the one before has gone out, so the run is slower than the period set.</translation>
    </message>
    <message>
        <source>串口还有 %1 个字节没有发出，这一步没有执行。请等舵机板收完后再按“单步”。</source>
        <translation>%1 bytes have not yet gone out on the port; this step was not played. Wait until the board has taken them, then press “Single step” again.</translation>
    </message>
    <message>
        <source>步骤 %1（%2）在同一步里先把通道 %3 转到 %4 度，紧接着又转到 %5 度，舵机会跳过去，超过速度限制（每秒 %6 度）。这一步没有发送。
自动运行已停止。</source>
        <translation>Step %1 (%2) turns channel %3 to %4 degrees and straight after to %5 degrees in the same step: the servo would jump, faster than the speed limit (%6 degrees a second). The step was not sent.
The automatic run has stopped.</translation>
    </message>
    <message>
        <source>步骤 %1（%2）在同一步里先把通道 %3 转到 %4 度，紧接着又转到 %5 度，舵机会跳过去，超过速度限制（每秒 %6 度）。这一步没有发送。</source>
        <translation>Step %1 (%2) turns channel %3 to %4 degrees and straight after to %5 degrees in the same step: the servo would jump, faster than the speed limit (%6 degrees a second). The step was not sent.</translation>
    </message>
    <message>
        <source>速度限制</source>
        <translation>Speed limit</translation>
    </message>
    <message>
        <source>（通道 %1 超出行程限制）</source>
        <translation> (channel %1 beyond its travel limits)</translation>
    </message>
    <message>
        <source>（通道 %1 一步两转，超过速度限制）</source>
        <translation> (channel %1 turned twice in one step, faster than the speed limit)</translation>
    </message>
    <message>
        <source>周期 %1 秒太短：在速度限制（每秒 %2 度）下，步骤 %3 要 %4 秒才能转到它的姿态，下一步开始时它还没有到达，它本身的指令也不会发出。</source>
        <translation>A period of %1 s is too short: under the speed limit (%2 degrees a second), step %3 needs %4 s to reach its pose, so the next step starts before it gets there, and its own instruction is not sent.</translation>
    </message>
</context>
<context>
    <name>player</name>
    <message>
        <source>%1  步骤 %2  %3</source>
        <translation>%1  Step %2  %3</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>找不到语言 %1 的翻译文件，仍用中文。</source>
        <translation>There is no translation for the language %1: Chinese is used.</translation>
    </message>
    <message>
        <source>其中没有 CODE 文件夹，没有可以播放的步骤</source>
        <translation>it holds no folder CODE, so there are no steps to play</translation>
    </message>
    <message>
        <source>%1（kestrap-play --help 说明用法）</source>
        <translation>%1 (kestrap-play --help tells how to use it)</translation>
    </message>
    <message>
        <source>选项 %1 的值 %2 不能使用：%3</source>
        <translation>The value %2 of %1 cannot be used: %3</translation>
    </message>
    <message>
        <source>不认识的选项 %1</source>
        <translation>Unknown option %1</translation>
    </message>
    <message>
        <source>只能给一个程序文件夹（%1 之后又有 %2）</source>
        <translation>Only one program folder can be given (%2 after %1)</translation>
    </message>
    <message>
        <source>选项 %1 后面缺少它的值</source>
        <translation>The option %1 needs a value</translation>
    </message>
    <message>
        <source>没有给出设备</source>
        <translation>no device is given</translation>
    </message>
    <message>
        <source>波特率应为 1200、2400、4800、9600、19200、38400、57600 或 115200</source>
        <translation>the baud rate is one of 1200, 2400, 4800, 9600, 19200, 38400, 57600 and 115200</translation>
    </message>
    <message>
        <source>周期应为 0.05 到 60 秒</source>
        <translation>the period is 0.05 to 60 seconds</translation>
    </message>
    <message>
        <source>步骤应为 1 到 20</source>
        <translation>the step is 1 to 20</translation>
    </message>
    <message>
        <source>步数应为正整数</source>
        <translation>the number of steps is a whole number above 0</translation>
    </message>
    <message>
        <source>时间应为正的秒数</source>
        <translation>the time is a number of seconds above 0</translation>
    </message>
    <message>
        <source>--steps 和 --for 只能用一个</source>
        <translation>Only one of --steps and --for can be given</translation>
    </message>
    <message>
        <source>没有选择串口：请用 --port 给出舵机板的串口（例如 --port /dev/ttyUSB0），或用 --simulate 在模拟舵机板上播放</source>
        <translation>No port chosen: give the board&apos;s serial port with --port (--port /dev/ttyUSB0, say), or play on the simulated board with --simulate</translation>
    </message>
    <message>
        <source>用法：kestrap-play [--port 设备] [--baud 波特率] [--period 秒] [--from 步骤]
                    [--steps 步数 | --for 秒] [--simulate] [--check] [--quiet]
                    [程序文件夹]

播放在 Kestrap 面板上录制的程序，与面板的 GO 完全一样：同样的字节、同样的节拍、
程序文件夹中 kestrap.ini 的速度限制和行程限制。程序文件夹默认为当前文件夹。

  --port 设备      舵机板的串口，例如 /dev/ttyUSB0 或 COM3
  --baud 波特率    串口的波特率（默认 9600）
  --period 秒      每一步的周期，0.05 到 60 秒（默认 1）
  --from 步骤      从这一步开始，1 到 20（默认 1）
  --steps 步数     执行这么多步后停止（跳转也算一步）
  --for 秒         播放这么长时间后停止
  --simulate       不用串口，在模拟舵机板上播放，每一步之后列出各舵机的角度
  --check          什么也不播放：列出程序中的每个问题，每个一行
  --quiet          不为每一步打印一行
  --help           显示这段说明

按 Ctrl+C（或 SIGTERM）在正在发送的这一步发完后停止。
退出状态：0 正常结束（--check：没有问题）；1 --check 发现了问题；2 选项有误；
3 程序文件夹无法使用；4 串口无法打开；5 串口连接中断；6 一步超出限制，没有发送。
环境变量 KESTRAP_LANGUAGE=en 用英文输出（默认用面板所选的语言）。</source>
        <translation>Usage: kestrap-play [--port DEVICE] [--baud RATE] [--period SECONDS] [--from STEP]
                    [--steps N | --for SECONDS] [--simulate] [--check] [--quiet]
                    [PROGRAM_FOLDER]

Plays a program recorded at the Kestrap panel exactly as the panel&apos;s GO does:
the same bytes, the same pacing, the speed and travel limits of the program
folder&apos;s kestrap.ini. The program folder is the current folder by default.

  --port DEVICE      the board&apos;s serial port, such as /dev/ttyUSB0 or COM3
  --baud RATE        the port&apos;s baud rate (9600 by default)
  --period SECONDS   the period of the steps, 0.05 to 60 seconds (1 by default)
  --from STEP        the step to start at, 1 to 20 (1 by default)
  --steps N          stops after N steps (a jump counts as one)
  --for SECONDS      stops after playing for that long
  --simulate         plays on the simulated board instead of a port, listing
                     each servo&apos;s angle after each step
  --check            plays nothing: lists every problem of the program, one a line
  --quiet            no line for each step
  --help             shows this text

Ctrl+C (or SIGTERM) stops once the step being sent has gone out.
Exit status: 0 ended as asked (--check: no problem); 1 --check found problems;
2 an option cannot be used; 3 the program folder cannot be used; 4 the port
cannot be opened; 5 the port was lost; 6 a step broke a limit and was not sent.
KESTRAP_LANGUAGE=en in the environment speaks English (by default the language
chosen at the panel).</translation>
    </message>
    <message>
        <source>与串口 %1 的连接中断了</source>
        <translation>The connection to the serial port %1 was lost</translation>
    </message>
    <message>
        <source>与串口 %1 的连接中断了：%2</source>
        <translation>The connection to the serial port %1 was lost: %2</translation>
    </message>
    <message>
        <source>模拟舵机板</source>
        <translation>Simulated board</translation>
    </message>
    <message>
        <source>舵机 %1</source>
        <translation>servos %1</translation>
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
    <message>
        <source>程序文件夹 %1 已经不在了（被删除或移走了），步骤无法保存。请按“打开程序…”打开另一个程序文件夹。</source>
        <translation>The program folder %1 is no longer there (it was removed or moved away): steps cannot be saved. Press “Open program…” to open another program folder.</translation>
    </message>
</context>
<context>
    <name>rte</name>
    <message>
        <source>%1：%2</source>
        <extracomment>A label read out as its name and the value it shows.</extracomment>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>settings</name>
    <message>
        <source>运动设置</source>
        <translation>Motion settings</translation>
    </message>
    <message>
        <source>它不是普通文件（是文件夹、管道或设备）</source>
        <translation>it is not a plain file (it is a folder, a pipe or a device)</translation>
    </message>
    <message>
        <source>文件太大（最多 64 KB）</source>
        <translation>the file is too large (64 KB at most)</translation>
    </message>
    <message>
        <source>无法读取设置文件 %1：%2
速度限制和行程限制都使用默认值（不限）。</source>
        <translation>Cannot read the settings file %1: %2
The speed limit and the travel limits are at their defaults (no limits).</translation>
    </message>
    <message>
        <source>无法打开设置窗口：%1</source>
        <translation>Cannot open the settings window: %1</translation>
    </message>
    <message>
        <source>保存在 %1</source>
        <translation>Kept in %1</translation>
    </message>
    <message>
        <source>通道 %1 的最低角度大于最高角度，请改正后再按“确定”。</source>
        <translation>The lowest angle of channel %1 is above its highest. Correct it, then press “OK” again.</translation>
    </message>
    <message>
        <source>无法保存设置：设置文件 %1 无法读取（%2），没有改动它。</source>
        <translation>Cannot save the settings: the settings file %1 cannot be read (%2); it was left as it was.</translation>
    </message>
    <message>
        <source>无法保存设置文件 %1：%2
设置没有改变。</source>
        <translation>Cannot save the settings file %1: %2
The settings have not changed.</translation>
    </message>
    <message>
        <source>另一个程序正锁着它</source>
        <translation>another program holds its lock</translation>
    </message>
    <message>
        <source>它不是普通文件</source>
        <translation>it is not a regular file</translation>
    </message>
    <message>
        <source>它超过了 64 KB</source>
        <translation>it is larger than 64 KB</translation>
    </message>
    <message>
        <source>面板的设置无法保存（%1：%2），下次启动时不会恢复这次的设置。</source>
        <translation>The panel&apos;s settings cannot be kept (%1: %2): the next start will not bring back what is set now.</translation>
    </message>
    <message>
        <source>自动运行中不能改变运动设置。请先按 STOP，再按“确定”。</source>
        <translation>The motion settings cannot change during an automatic run. Press STOP first, then “OK”.</translation>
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
    <message>
        <source>通道 %1 的角度 %2 超出了它的行程限制（%3 到 %4），没有生成指令。请先转动这个旋钮。</source>
        <translation>Channel %1 stands at %2, beyond its travel limits (%3 to %4); no instruction was made. Turn that knob first.</translation>
    </message>
    <message>
        <source>→ 步骤 %1</source>
        <translation>→ step %1</translation>
    </message>
    <message>
        <source>→ %1</source>
        <translation>→ %1</translation>
    </message>
    <message>
        <source>编辑程序</source>
        <translation>Editing the program</translation>
    </message>
    <message>
        <source>跳到后一步（现在的步骤 %1）</source>
        <translation>To the step after it (step %1 now)</translation>
    </message>
    <message>
        <source>跳到前一步（步骤 %1）</source>
        <translation>To the step before it (step %1)</translation>
    </message>
    <message>
        <source>取消删除</source>
        <translation>Cancel the delete</translation>
    </message>
    <message>
        <source>步骤 %1 跳到要删除的步骤 %2。删除之后，这些跳转跳到哪里？</source>
        <translation>Step %1 jumps to step %2, which is to be deleted. Where should these jumps go afterwards?</translation>
    </message>
    <message>
        <source>删除步骤</source>
        <translation>Deleting a step</translation>
    </message>
    <message>
        <source>步骤 20 中还有内容，这样做会把它挤出程序。请先删除或移走步骤 20。</source>
        <translation>Step 20 holds something, which this would push out of the program. Delete or move step 20 first.</translation>
    </message>
    <message>
        <source>步骤 %1 跳到步骤 20，这样做会把步骤 20 挤出程序。请先改动这个跳转。</source>
        <translation>Step %1 jumps to step 20, which this would push out of the program. Change that jump first.</translation>
    </message>
    <message>
        <source>步骤 20 是最后一步，后面没有位置可以复制到。</source>
        <translation>Step 20 is the last step: there is no step after it to duplicate into.</translation>
    </message>
    <message>
        <source>步骤 1 已经在最前面。</source>
        <translation>Step 1 is at the top already.</translation>
    </message>
    <message>
        <source>步骤 20 已经在最后面。</source>
        <translation>Step 20 is at the bottom already.</translation>
    </message>
    <message>
        <source>%1
程序没有改动。</source>
        <translation>%1
The program has not changed.</translation>
    </message>
    <message>
        <source>没有勾选步骤：请先点一下要编辑的步骤。</source>
        <translation>No step is checked: click the step to edit first.</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>重做</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>步骤 %1 那时不是普通文件，或大于 1 MB，它的内容无法恢复。程序没有改动。</source>
        <translation>Step %1 was not a plain file then, or was larger than 1 MB: what it held cannot be brought back. The program has not changed.</translation>
    </message>
    <message>
        <source>步骤 %1 的文件在面板之外被改动过。撤销会用改动之前的内容替换它。要撤销吗？</source>
        <translation>The file of step %1 has been changed outside the panel. Undoing puts back what it held before the change undone. Undo?</translation>
    </message>
    <message>
        <source>步骤 %1 的文件在面板之外被改动过。重做会用重做的内容替换它。要重做吗？</source>
        <translation>The file of step %1 has been changed outside the panel. Redoing puts back what the change redone wrote. Redo?</translation>
    </message>
    <message>
        <source>无法改动程序的步骤文件：%1
程序没有改动。</source>
        <translation>Cannot change the program&apos;s step files: %1
The program has not changed.</translation>
    </message>
    <message>
        <source>Kestrap 程序 (*.kestrap);;所有文件 (*)</source>
        <translation>Kestrap programs (*.kestrap);;All files (*)</translation>
    </message>
    <message>
        <source>步骤 %1（%2）不是普通文件、无法读取或大于 1 MB</source>
        <translation>Step %1 (%2) is not a plain file, cannot be read or is larger than 1 MB</translation>
    </message>
    <message>
        <source>它含有控制字符（第 %1 行），不是文本文件</source>
        <translation>it holds control characters (line %1): it is no text file</translation>
    </message>
    <message>
        <source>它不是 Kestrap 的程序文件（第一行应为“Kestrap program 1”）</source>
        <translation>it is no Kestrap program file (its first line would be “Kestrap program 1”)</translation>
    </message>
    <message>
        <source>它是更新版本的程序文件（第 %1 行），这个面板读不了</source>
        <translation>it is a program file of a newer version (line %1), which this panel cannot read</translation>
    </message>
    <message>
        <source>第 %1 行在注释之外含有非 ASCII 字符</source>
        <translation>line %1 holds characters that are not ASCII outside a comment</translation>
    </message>
    <message>
        <source>第 %1 行既不是步骤（step 编号 &quot;内容&quot; 或 step 编号 none），也不是 end</source>
        <translation>line %1 is neither a step (step number &quot;contents&quot;, or step number none) nor end</translation>
    </message>
    <message>
        <source>第 %1 行的步骤编号不是 1 到 20</source>
        <translation>the step number on line %1 is not 1 to 20</translation>
    </message>
    <message>
        <source>第 %1 行：步骤 %2 出现了两次</source>
        <translation>line %1: step %2 comes twice</translation>
    </message>
    <message>
        <source>第 %1 行：步骤 %2 的内容应放在一对引号之间，引号之后不能再有别的</source>
        <translation>line %1: the contents of step %2 must stand between two quotes, with nothing after the second</translation>
    </message>
    <message>
        <source>第 %1 行：步骤 %2 中的 % 后面应是两位十六进制数字</source>
        <translation>line %1: in step %2, a % must be followed by two hex digits</translation>
    </message>
    <message>
        <source>第 %1 行以 + 开头，但前面没有可以接续的步骤内容</source>
        <translation>line %1 starts with +, but no step contents come before it to go on from</translation>
    </message>
    <message>
        <source>第 %1 行：步骤 %2 超过 1 MB</source>
        <translation>line %1: step %2 is larger than 1 MB</translation>
    </message>
    <message>
        <source>第 %1 行：end 之后还有内容</source>
        <translation>line %1: there is more after end</translation>
    </message>
    <message>
        <source>它没有以 end 结束，可能不完整</source>
        <translation>it does not finish with end: it may have been cut short</translation>
    </message>
    <message>
        <source>其中没有步骤 %1</source>
        <translation>step %1 is missing from it</translation>
    </message>
    <message>
        <source>它不是普通文件（可能是管道、设备或文件夹）</source>
        <translation>it is not a plain file (a pipe, a device or a folder, perhaps)</translation>
    </message>
    <message>
        <source>它太大了（程序文件最多 80 MB）</source>
        <translation>it is too large (a program file is 80 MB at most)</translation>
    </message>
    <message>
        <source>导入程序</source>
        <translation>Importing a program</translation>
    </message>
    <message>
        <source>无法导入 %1：%2。
程序没有改动。</source>
        <translation>Cannot import %1: %2.
The program has not changed.</translation>
    </message>
    <message>
        <source>导出程序</source>
        <translation>Exporting the program</translation>
    </message>
    <message>
        <source>%1，无法导出。没有写入任何文件。</source>
        <translation>%1: the program cannot be exported. No file was written.</translation>
    </message>
    <message>
        <source>无法导出到 %1：%2</source>
        <translation>Cannot export to %1: %2</translation>
    </message>
    <message>
        <source>%1，导入不能替换它。
程序没有改动。</source>
        <translation>%1: an import cannot replace it.
The program has not changed.</translation>
    </message>
    <message>
        <source>%1 中的程序与这个程序完全相同，没有需要改动的。</source>
        <translation>The program in %1 is the same as this one: there is nothing to change.</translation>
    </message>
    <message>
        <source>导入 %1 会改动这个程序的步骤 %2（共 %3 步），其余步骤不变。导入之后可以撤销（Ctrl+Z）。要导入吗？</source>
        <translation>Importing %1 changes steps %2 of this program (%3 steps); the others stay as they are. The import can be undone (Ctrl+Z). Import?</translation>
    </message>
    <message>
        <source>%1，不能移动或改写。</source>
        <translation>%1: it cannot be moved or rewritten.</translation>
    </message>
    <message>
        <source>插入步骤 %1</source>
        <translation>insertion of step %1</translation>
    </message>
    <message>
        <source>删除步骤 %1</source>
        <translation>deletion of step %1</translation>
    </message>
    <message>
        <source>上移步骤 %1</source>
        <translation>move of step %1 up</translation>
    </message>
    <message>
        <source>下移步骤 %1</source>
        <translation>move of step %1 down</translation>
    </message>
    <message>
        <source>复制步骤 %1</source>
        <translation>duplication of step %1</translation>
    </message>
    <message>
        <source>撤销 %1</source>
        <translation>Undo %1</translation>
    </message>
    <message>
        <source>重做 %1</source>
        <translation>Redo %1</translation>
    </message>
    <message>
        <source>导入 %1</source>
        <translation>import of %1</translation>
    </message>
    <message>
        <source>保存步骤 %1</source>
        <translation>save of step %1</translation>
    </message>
</context>
</TS>
