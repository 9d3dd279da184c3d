@echo off
rem Starts Orbivolta paced: one frame per refresh of the screen, asleep the rest of the time,
rem so it takes a tenth of a core rather than most of one. Started in its own folder, where
rem it reads data.pak, wherever this file is started from; the console closes at once.
cd /d "%~dp0"
start "" orbivolta.exe --paced %*
