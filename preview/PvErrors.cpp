/*
 * Builds an error text headed by the sender's class name, shown under the application's title.
 */
#include "PvErrors.h"

#include "Application.h"

std::string ErrorText(const TObject* Sender, const std::string& Message) {
  return Sender->ClassName() + " Error...\r\r" + Message;
}

void ShowError(const TObject* Sender, const std::string& Message) {
  Application::ShowInformation(Application::Title(), ErrorText(Sender, Message));
}
