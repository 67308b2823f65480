SELECT HelpFile, UseInitial FROM ConnectLib (readuncommitted) WHERE ProgramID = 'O''Brien''s'
