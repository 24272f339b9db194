# Writes the tables of this case: 30 rows in three groups, with constant columns
# (0.7, 123456.7, 0.1) and the first column, centred near 0, times 1e299.
# Run with /usr/bin/python3 from this folder.
rows = []
for i in range(30):
    g = i // 10
    a = round(5.0 * g + 2.0 * ((i * 0.6180339887) % 1.0), 3)
    b = round(3.0 * g + 1.5 * ((i * 0.4142135624) % 1.0), 3)
    rows.append((f"R{i + 1:03d}", a, b))
with open("table.dat", "w") as out:
    # IDEN(1,4) A(5,8) B(13,8) C(21,8) D(29,10) E(39,8) F(47,12)
    for ident, a, b in rows:
        out.write(f"{ident}{a:8.3f}{b:8.3f}{0.7:8.3f}{123456.7:10.1f}{0.1:8.3f}"
                  f"{(a - 6.0) * 1e299:12.4E}\n")
with open("sup.dat", "w") as out:
    # supplementary rows: D varies among them
    for k in range(5):
        out.write(f"S{k + 1:03d}{1.0 + 4.0 * k:8.3f}{0.5 + 2.0 * k:8.3f}"
                  f"{123000.0 + 400.0 * k:10.1f}\n")
