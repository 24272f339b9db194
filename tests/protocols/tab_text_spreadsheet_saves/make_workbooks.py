#!/usr/bin/python3
# Writes the workbooks of this case as flat OpenDocument spreadsheets (.fods); make_saves.sh
# saves each as tab text with the spreadsheet programs, as a user would.
import html

HEAD = '''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
 <number:number-style style:name="N0"><number:number number:decimal-places="0" number:min-integer-digits="1" number:grouping="true"/></number:number-style>
 <number:number-style style:name="N1"><number:number number:decimal-places="1" number:min-integer-digits="1"/></number:number-style>
 <number:number-style style:name="N2"><number:number number:decimal-places="2" number:min-integer-digits="1"/></number:number-style>
 <number:number-style style:name="NG1"><number:number number:decimal-places="1" number:min-integer-digits="1" number:grouping="true"/></number:number-style>
 <number:number-style style:name="N3"><number:number number:decimal-places="3" number:min-integer-digits="1"/></number:number-style>
 <style:style style:name="thousands" style:family="table-cell" style:data-style-name="N0"/>
 <style:style style:name="one" style:family="table-cell" style:data-style-name="N1"/>
 <style:style style:name="two" style:family="table-cell" style:data-style-name="N2"/>
 <style:style style:name="grouped1" style:family="table-cell" style:data-style-name="NG1"/>
 <style:style style:name="three" style:family="table-cell" style:data-style-name="N3"/>
</office:automatic-styles>
<office:body><office:spreadsheet><table:table table:name="Feuille1">
'''
TAIL = '</table:table></office:spreadsheet></office:body></office:document>\n'


def cell(v):
    """A cell: None empty, str text (a list for lines of one cell), (value, style) a number."""
    if v is None:
        return '<table:table-cell/>'
    if isinstance(v, list):
        ps = ''.join('<text:p>%s</text:p>' % html.escape(p) for p in v)
        return '<table:table-cell office:value-type="string">%s</table:table-cell>' % ps
    if isinstance(v, str):
        return ('<table:table-cell office:value-type="string"><text:p>%s</text:p>'
                '</table:table-cell>' % html.escape(v))
    value, style = (v, None) if isinstance(v, (int, float)) else v
    st = ' table:style-name="%s"' % style if style else ''
    return ('<table:table-cell%s office:value-type="float" office:value="%r"><text:p>%r</text:p>'
            '</table:table-cell>' % (st, value, value))


def write(name, rows):
    with open(name + '.fods', 'w', encoding='utf-8') as f:
        f.write(HEAD)
        for r in rows:
            f.write('<table:table-row>' + ''.join(cell(v) for v in r) + '</table:table-row>\n')
        f.write(TAIL)


T, O, W, G = 'thousands', 'one', 'two', 'grouped1'

# 1. Counts shown with thousands beside measures with decimals, saved by a German user
#    (1.180 and 13,2 in one row) and by an English one (12,345 beside 7.25).
regions = [('Nord', 1180, 13.2, 2.5), ('Sud', 980, 7.2, 3.75), ('Est', 13450, 21.6, 1.5),
           ('Ouest', 2215, 9.8, 4.25), ('Centre', 1234567.5, 15.1, 2.0)]
write('counts', [['Region', 'Einwohner', 'Flaeche', 'Note']] +
      [[n, (p, G if p != int(p) else T), (a, O), (x, W)] for n, p, a, x in regions])
# The same table in the general format: no thousands separator, the reference reading.
write('counts_plain', [['Region', 'Einwohner', 'Flaeche', 'Note']] +
      [[n, p, a, x] for n, p, a, x in regions])
# 1. A table of counts only: every separator between groups of three digits.
write('counts_only', [['Region', 'Hommes', 'Femmes']] +
      [['Nord', (1180, T), (1250, T)], ['Sud', (980, T), (1005, T)],
       ['Est', (2340, T), (2410, T)], ['Ouest', (3120, T), (3050, T)]])
# 2. Years as headings, and a decathlon's events.
write('years', [['Pays', 1990, 2000, 2010]] +
      [['France', (56.7, O), (60.9, O), (65.0, O)], ['Italie', (56.7, O), (56.9, O), (59.3, O)],
       ['Espagne', (38.8, O), (40.5, O), (46.6, O)], ['Suede', (8.6, O), (8.9, O), (9.4, O)]])
write('decathlon', [['Athlete', '100m', '400m', 'Longueur']] +
      [['Sebrle', (10.85, W), (48.36, W), (7.84, W)], ['Clay', (10.44, W), (49.19, W), (7.96, W)],
       ['Karpov', (10.50, W), (46.81, W), (7.81, W)], ['Warners', (10.62, W), (48.93, W), (7.74, W)]])
# 3. A table placed at B3.
write('placed_b3', [[None], [None],
                    [None, 'Id', 'Brun', 'Bleu', 'Noisette'],
                    [None, 'A1', 68, 20, 15], [None, 'A2', 119, 84, 54],
                    [None, 'A3', 26, 17, 14], [None, 'A4', 7, 94, 10]])
# 4. A wrapped heading and a wrapped identifier.
write('wrapped', [['Id', ['Score', 'final'], 'Essais', 'Temps']] +
      [['E1', 12, 3, 45], [['Equipe', 'deux'], 15, 4, 41], ['E3', 9, 2, 50], ['E4', 14, 5, 38]])
# 5. UTF-8 names and identifiers that four bytes make one.
write('departements', [['Dpt', 'Éta1', 'Éta2', 'Hérault', 'Gers']] +
      [['Hérault', 10, 12, 7, 3], ['Hérisson', 11, 9, 8, 5], ['Aude', 6, 7, 9, 4],
       ['Gard', 8, 5, 4, 6]])
# 6. A title above the heading.
write('titled', [['Population par region'], ['Region', 'Hommes', 'Femmes'],
                 ['Nord', 118, 125], ['Sud', 98, 100], ['Est', 234, 241]])
# 6. A cell typed as text by another user's hand in a German sheet.
write('mixed', [['Region', 'Einwohner', 'Flaeche']] +
      [['Nord', '1,180.00', (13.2, O)], ['Sud', (980, None), (7.3, O)], ['Est', (1345, None), (21.6, O)]])
# 7. Rows that end in empty cells far right (a cell of one blank in column 1100).
wide = [['Id', 'A', 'B']] + [['R%d' % k, k, 2 * k + 1] for k in range(1, 5)]
wide[2] = wide[2] + [None] * 1096 + [' ']
write('wide_rows', wide)
# 1. Branch codes as text (01.11) beside counts shown with thousands, with and without a
#    column of decimals: the codes are no decimal points.
write('nace', [['Code', 'Branche', 'Betriebe', 'Anteil']] +
      [['01.11', 'Getreide', (1180, T), (13.2, O)], ['10.51', 'Molkerei', (13450, T), (21.6, O)],
       ['47.11', 'Handel', (2215, T), (9.8, O)], ['56.10', 'Gastro', (980, T), (7.2, O)]])
write('nace_plain', [['Code', 'Branche', 'Betriebe', 'Anteil']] +
      [['01.11', 'Getreide', 1180, 13.2], ['10.51', 'Molkerei', 13450, 21.6],
       ['47.11', 'Handel', 2215, 9.8], ['56.10', 'Gastro', 980, 7.2]])
write('nace2', [['Code', 'Branche', 'Betriebe', 'Beschaeftigte']] +
      [['01.11', 'Getreide', (1180, T), (5100, T)], ['10.51', 'Molkerei', (13450, T), (2200, T)],
       ['47.11', 'Handel', (2215, T), (9800, T)], ['56.10', 'Gastro', (980, T), (7200, T)]])
# 1. Weights shown with three decimals only: 1.250 may be a thousand two hundred and fifty.
TH = 'three'
write('weights', [['Lot', 'Poids', 'Taille']] +
      [['L1', (1.25, TH), (2.5, TH)], ['L2', (2.125, TH), (3.75, TH)],
       ['L3', (4.5, TH), (1.875, TH)], ['L4', (3.0, TH), (2.25, TH)]])
# 1. Balances with thousands and negatives, saved by a French user (1 180,5 and -2 350, with
#    a no-break space) and by gnumeric's German user (−2.350, a minus sign U+2212).
balances = [('Nord', 1180.5, -2350, 13.2), ('Sud', 980.0, 1405, -7.2), ('Est', 13450.5, -12345, 21.6),
            ('Ouest', 2215.0, 980, 9.8), ('Centre', 1234567.5, -75, -15.1)]
write('balances', [['Region', 'Solde', 'Ecart', 'Taux']] +
      [[n, (s, G), (e, T), (t, O)] for n, s, e, t in balances])
write('balances_plain', [['Region', 'Solde', 'Ecart', 'Taux']] +
      [[n, s, e, t] for n, s, e, t in balances])
# 5. Identifiers that the front end's eight bytes make one (Bretagne-Nord, Bretagne-Sud).
write('long_ids', [['Zone', 'Hommes', 'Femmes']] +
      [['Bretagne-Nord', 118, 125], ['Bretagne-Sud', 98, 100], ['Normandie', 234, 241],
       ['Bretagne-Est', 75, 80]])
