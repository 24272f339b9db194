# Makes the damaged libraries of this case from good.xpt (a library of one member that haven
# wrote); each starts with a library header and goes on with what no reader reads.
# Run with /usr/bin/python3 make_data.py
import random

good = open("good.xpt", "rb").read()
head, member = good[:240], good[240:]
rng = random.Random(69)
files = {
    "random.xpt": good[:80] + bytes(rng.randrange(256) for _ in range(160)),
    "cut.xpt": good + member[:80],
    "misaligned.xpt": head + b" " * 40 + member + b" " * 40,
    "repeated.xpt": head + good,
}
for name, data in files.items():
    open(name, "wb").write(data)
