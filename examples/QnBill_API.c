/* The bill-file library: hand a bill file out to a target folder and read its
 * first line there. Works in the folder given as the first argument. */
#include <QnBill_API.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  char source[512], target[512], file[600];
  snprintf(source, sizeof source, "%s/source", argv[1]);
  snprintf(target, sizeof target, "%s/target", argv[1]);
  mkdir(source, 0755);
  mkdir(target, 0755);
  snprintf(file, sizeof file, "%s/day.txt", source);
  FILE* out = fopen(file, "w");
  if (out == NULL) return 1;
  fputs("first line\nsecond line\n", out);
  fclose(out);

  char error[600] = "";
  int copied = CopyFileToDest(1, "txt", "bills", source, target, error);
  if (copied != 0) {
    fprintf(stderr, "CopyFileToDest: %d\n", copied);
    return 1;
  }
  int line = 1, low = 0, high = 0, at_end = 0;
  char p1[QNBILL_PART_SIZE], p2[QNBILL_PART_SIZE], p3[QNBILL_PART_SIZE], p4[QNBILL_PART_SIZE];
  int c1 = 0, c2 = 0, c3 = 0, c4 = 0;
  int read = ReadOneLineFromFile("txt", "day", "bills", target, &line, &low, &high, &at_end, p1,
                                 &c1, p2, &c2, p3, &c3, p4, &c4, error);
  printf("line 1 of bills/day.txt: \"%s\"\n", p1);
  return read == 0 && strcmp(p1, "first line") == 0 ? 0 : 1;
}
