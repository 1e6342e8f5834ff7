@echo off
rem Checks a contract data file with 57026: drop the file on this one, or open
rem this one and type the file's name (or drag the file into the window).
rem The program, the reference files and the run's files are those of this
rem folder; README.html says more.
"%~dp0dorv-check.exe" contract %*
echo.
pause
