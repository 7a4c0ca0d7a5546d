@echo off
rem The demo's Setup program: runs in the installed folder once the files
rem are in place and notes how it was started.
echo Vok Demo set up in %CD% with the switches: %* > setup-log.txt
