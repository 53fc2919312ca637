/* A host's window: create it, have something posted to it, read it, destroy it. */
#include <kitwinmsg.h>
#include <stdio.h>

int main(void) {
  void* window = KitCreateMessageWindow(0);
  if (window == NULL) return 1;
  KitPostMessage(window, 0x401, 7, -7);

  KitWindowMessage message;
  int result = KitGetMessage(window, &message, 1000);
  printf("message 0x%x wparam %lu lparam %ld\n", message.message, (unsigned long)message.wparam,
         (long)message.lparam);
  KitDestroyMessageWindow(window);
  return result == KIT_MESSAGE && message.message == 0x401 ? 0 : 1;
}
