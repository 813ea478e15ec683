# What the installer needs and wixl cannot compile, added to its output by msibuild: one statement a line
# (installer.cmake runs each and checks that every INSERT added its row). Lines starting with # are comments.

# The install folder on the system PATH, appended (=: set on install, -: removed on
# uninstall, *: the system's variable, [~]: its value so far), with the program's component.
CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)
INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) VALUES ('PATH', '=-*PATH', '[~];[INSTALLDIR]', 'Program')
# The standard actions that read the table, at their standard places in the sequence.
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveEnvironmentStrings', 3300)
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('WriteEnvironmentStrings', 5200)
