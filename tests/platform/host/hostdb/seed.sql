-- A small seed for the statement table: every row is here for a statement that reads it.
-- Company 1, warehouses 1 and 2, user 1 (user 2 is another cashier), computer 'KOMP1'.
-- Dates are relative to today (kv_seed_day.d, the database's day number).
CREATE TEMP TABLE kv_seed_day AS SELECT CAST(julianday('now', 'localtime') - 2415020.5 AS INTEGER) AS d;

INSERT INTO FIRMA (ID_FIRMY, NAZWA) VALUES (1, 'Firma testowa'), (2, 'Inna firma');
INSERT INTO MAGAZYN (ID_MAGAZYNU, ID_FIRMY, SYMBOL, NAZWA) VALUES (1, 1, 'MG', 'Magazyn'), (2, 1, 'SK', 'Sklep'),
  (3, 2, 'X', 'Obcy');
INSERT INTO PRACOWNIK (ID_PRACOWNIKA, ID_FIRMY, IMIE_1, NAZWISKO) VALUES (1, 1, 'Anna', 'Kowalska'),
  (2, 1, NULL, 'Nowak');
INSERT INTO STAWKA_VAT (KOD_VAT, STAWKA) VALUES ('23', 23), ('8', 8), ('5', 5), ('0', 0), ('ZW', 0), ('NP', 0);
INSERT INTO WALUTY (ID_WALUTY, SYM_WALUTY, NAZWA, MNOZNIK_WALUTY, NUMER) VALUES
  (1, 'PLN', 'złoty', 1, 985), (2, 'EUR', 'euro', 1, 978), (3, 'HUF', 'forint', 100, 348);
INSERT INTO KURSY_WALUT (ID_KURSU, SYM_WALUTY, DATA, KURS_SREDNI) VALUES
  (1, 'EUR', (SELECT d FROM kv_seed_day) - 5, 4.0),
  (2, 'EUR', (SELECT d FROM kv_seed_day) - 1, 4.25),
  (3, 'HUF', (SELECT d FROM kv_seed_day) - 3, 1.10);
INSERT INTO forma_platnosci (ID_FORMY, NAZWA, DNI_NALEZNOSCI, AKTYWNA) VALUES
  (1, 'gotówka', 0, 1), (2, 'karta kredytowa', 0, 1), (3, 'przelew', 14, 1), (4, 'akredytywa', 30, 0);
INSERT INTO TYP_DOKUMENTU_HANDLOWEGO (ID_TYPU, SYGNATURA, NAZWA) VALUES
  (1, 'PA', 'Paragon'), (2, 'FV', 'Faktura VAT'), (3, 'FZ', 'Faktura zaliczkowa'), (4, 'PR', 'Paragon rejestrowy');

-- ---- devices ----
INSERT INTO ECR (ID_ECR, ID_MAGAZYNU, NAZWA, ID_TYPU, COM, BAUD, NAZWA_KOMPUTERA, MUX, CHANNEL, MODEM, LINE_1,
                 DYN_IP_HOST, NR_SERYJNY, NO_MASTER, ADRES_IP) VALUES
  (1, 1, 'Drukarka fiskalna', 243, 1, 9600, 'KOMP1', 1, 0, 0, 'Firma testowa', '', '', 0, ''),
  (2, 1, 'Drukarka wspólna', 243, 3232235786, 9600, 'KASA2', 11, 6001, 2, '', 'fp1', '', 6789, 'KASA2'),
  (3, 0, 'Czytnik kk KOMP1', 400, 1, 9600, 'KOMP1', 1, 0, 0, '', '', '', 0, ''),
  (4, 0, 'Waga elekt. KOMP1', 601, 3, 9600, 'KOMP1', 1, 0, 0, '', '', '', 0, ''),
  (5, 0, 'Drukarka etykiet', 302, 0, 0, 'KOMP1', 1, 0, 0, '', '', '', 0, ''),
  (6, 0, 'Czytnik zapasowy', 402, 2, 9600, 'KOMP1', 1, 0, 0, '', '', '', 0, ''),
  (7, 0, 'Drukarka bez komputera', 200, 1, 9600, '', 1, 0, 0, '', '', '', 0, ''),
  (8, 2, 'Drukarka innej firmy', 204, 1, 9600, 'KOMP1', 1, 0, 0, '', '', '', 0, '');
INSERT INTO ECRINI (NAZWA_KOMPUTERA, ID_ECR, P2) VALUES
  ('KOMP1', 1, 1), ('KOMP1', 3, 1), ('KOMP1', 4, 0), ('KOMP1', 5, 1), ('KOMP1', 8, 1), ('KASA2', 2, 1);
INSERT INTO KOD_KRESKOWY_WAGOWY (PREFIKS, DLUGOSC, TYP, N_PLU, STRUKTURA, AKTYWNY, ID_FIRMY) VALUES
  ('27', 13, 2, 4, '27TTTTVWWWWWK', 1, 1), ('23', 13, 3, 4, '23TTTTVCCCCCK', 1, 1),
  ('29', 13, 2, 5, '29TTTTTWWWWWK', 0, 1), ('27', 13, 2, 4, '27TTTTVWWWWWK', 1, 2);

-- ---- articles ----
INSERT INTO JEDNOSTKA (ID_JEDNOSTKI, ID_FIRMY, ID_ARTYKULU, NAZWA, SKROT, PRZELICZNIK, PODZIELNA, WZORZEC_INNEJ) VALUES
  (1, 1, NULL, 'sztuka', 'szt.', 1, 0, 0),
  (2, 1, NULL, 'kilogram', 'kg', 1, 1, 0),
  (3, 1, NULL, 'sztuka', 'SZT.', 1, 0, 0),
  (4, 1, NULL, 'opakowanie', 'opak.', 1, 0, 0),
  (5, 1, 3, 'pakiet', 'pak', 6, 0, 0),
  (6, 1, 3, 'karton', 'kart', 24, 0, 0),
  (7, 1, NULL, 'kilogram', 'kg ', 2, 1, 1),
  (8, 2, NULL, 'sztuka', 'szt.', 1, 0, 0),
  (10, 1, 3, 'paleta', 'pal', 960, 0, 0);
INSERT INTO KATEGORIA_ARTYKULU (ID_KATEGORII, ID_MAGAZYNU, MASKA_I_KATALOG, MASKA_I_HANDL, NUMER_DZIALU, NAZWA, KOD_VAT) VALUES
  (1, 1, 'PIE-####', '', 1, 'Pieczywo', '5'),
  (2, 1, '', '', 2, 'Kawy', '23'),
  (3, 1, '', '', 0, 'Opakowania', 'NP'),
  (4, 2, '', '', 1, 'Pieczywo', '5');
INSERT INTO CENA (ID_CENY, ID_FIRMY, NAZWA, DLA_WSZYSTKICH) VALUES (1, 1, 'Detaliczna', 1);
INSERT INTO CENA_KATEGORII (ID_KATEGORII, ID_CENY) VALUES (1, 1), (2, 1);
INSERT INTO CENA_ARTYKULU (ID_ARTYKULU, ID_CENY, CENA_NETTO, CENA_BRUTTO, SYM_WAL) VALUES
  (1, 1, 4.0, 4.20, 'PLN'), (2, 1, 6.5, 7.99, 'PLN'), (3, 1, 3.25, 4.00, 'EUR'), (5, 1, 20.0, 20.0, ''),
  (6, 1, 4.29, 4.50, 'PLN'), (7, 1, 1.0, 1.23, 'PLN');
INSERT INTO ARTYKUL (ID_ARTYKULU, ID_MAGAZYNU, ID_KATEGORII, ID_CENY_DOM, ID_JEDNOSTKI, ID_JEDNOSTKI_SPRZ,
                     ID_JEDNOSTKI_REF, INDEKS_KATALOGOWY, INDEKS_HANDLOWY, VAT_ZAKUPU, VAT_SPRZEDAZY, PLU, KOD_KRESKOWY,
                     NAZWA, NAZWA2, NAZWA_ORYG, RODZAJ, OPIS, CENA_ZAKUPU_NETTO, CENA_ZAKUPU_BRUTTO, STAN,
                     CENA_PROMOCJI_B, PROMOCJA_OD, PROMOCJA_DO, ECR_LAST_MODIFIED) VALUES
  (1, 1, 1, 1, 1, NULL, 7, 'PIE-0001', 'H1', '5', '5', 30, '5900000000011', 'Chleb żytni', 'Chleb2', 'Chleb',
   'Towar', 'Linia 1' || char(13) || char(10) || 'Linia 2', 2.86, 3.00, 10, 0, 0, 0,
   (SELECT d FROM kv_seed_day) - 1 + 0.5),
  (2, 1, 1, 1, 1, NULL, NULL, 'PIE-0002', '', '23', '23', 10, '5900000000028', 'Masło ekstra', '', '', 'Towar', '',
   5.0, 6.15, 5.5, 6.00, (SELECT d FROM kv_seed_day) + 36163 - 2, (SELECT d FROM kv_seed_day) + 36163,
   (SELECT d FROM kv_seed_day) - 5),
  (3, 1, 2, 1, 2, 4, NULL, 'KAW-1', '', '23', '23', 20, '5900000000035', 'Kawa', '', '', 'Towar', '', 10, 12.30, 2.75,
   0, 0, 0, (SELECT d FROM kv_seed_day) - 2),
  (4, 1, 3, 0, 1, NULL, NULL, 'OPK-1', '', 'NP', 'NP', 40, '5900000000042', 'Butelka zwrotna', '', '', 'Opakowanie',
   '', 0.50, 0.50, 100, 0, 0, 0, (SELECT d FROM kv_seed_day) - 40),
  (5, 1, 1, 1, 1, NULL, NULL, '*****5', '', 'ZW', 'ZW', 50, '5900000000059', 'ŻÓŁW pluszowy', '', '', 'Towar', '',
   15, 15, 3, 18.00, (SELECT d FROM kv_seed_day) + 36163 - 10, (SELECT d FROM kv_seed_day) + 36163 - 1,
   (SELECT d FROM kv_seed_day) + 2),
  (6, 2, 4, 1, 1, NULL, NULL, 'PIE-0001', '', '5', '5', 30, '5900000000011', 'Chleb żytni', '', '', 'Towar', '',
   2.86, 3.00, 7, 0, 0, 0, (SELECT d FROM kv_seed_day) - 1),
  (7, 1, 99, 1, 1, NULL, NULL, 'X-7', '', '23', '23', 70, '5900000000073', 'Artykuł bez kategorii', '', '', 'Towar',
   '', 1, 1.23, 1, 0, 0, 0, (SELECT d FROM kv_seed_day) + 0.1);
INSERT INTO KOD_KRESKOWY (ID_KODU_KRESKOWEGO, KOD_KRESKOWY, ID_ARTYKULU, ID_MAGAZYNU, ID_JEDNOSTKI, DOM_ILOSC) VALUES
  (1, '5900000000011', 1, 1, 1, NULL),
  (2, '2000000000017', 1, 1, 1, 2),
  (3, '5900000000028', 2, 1, 1, NULL),
  (4, '5900000000035', 3, 1, 2, NULL),
  (5, '5900000000097', 3, 1, 5, 6),
  (6, '5900000000103', 3, 1, 6, 24),
  (7, '5900000000011', 6, 2, 1, NULL),
  (8, '7777', 2, 1, NULL, NULL),
  (9, '7777', 5, 1, 1, NULL);
INSERT INTO ART_ECR (ID_ARTYKULU, ID_ECR, LAST_PGM) VALUES
  (1, 1, (SELECT d FROM kv_seed_day) - 3), (2, 1, (SELECT d FROM kv_seed_day) + 1),
  (5, 1, (SELECT d FROM kv_seed_day) - 10);

-- ---- contractors, orders, documents ----
INSERT INTO KONTRAHENT (ID_KONTRAHENTA, ID_FIRMY, NAZWA, NAZWA_PELNA, NIP, KOD_KRESKOWY, ULICA_LOKAL, MIEJSCOWOSC,
                        KOD_POCZTOWY, ULICA_LOKAL_KOR, MIEJSCOWOSC_KOR, KOD_POCZTOWY_KOR, ID_MIEJSCA_DOSTAWY_DOM,
                        TERMIN_ZOBOWIAZAN) VALUES
  (1, 1, 'SPRZEDAŻ DETALICZNA', 'SPRZEDAŻ DETALICZNA', '', '', '', '', '', NULL, NULL, NULL, NULL, 0),
  (2, 1, 'Hurtownia', 'Hurtownia Spożywcza Sp. z o.o.', '526-104-08-28', '5905550000024', 'ul. Polna 12', 'Kraków',
   '30-001', 'ul. Pocztowa 3', 'Kraków-Podgórze', '30-002', 1, 14),
  (3, 1, 'O''Neill', 'O''Neill Trading', '583-300-11-22', '', 'ul. Długa 44', 'Gdańsk', '80-827', NULL, '', NULL,
   NULL, 21),
  (4, 1, 'Bank', 'Bank Kredytowy S.A.', '108-000-12-34', '', 'ul. Bankowa 3', 'Warszawa', '00-950', NULL, NULL, NULL,
   NULL, 30);
INSERT INTO MIEJSCE_DOSTAWY (ID_MIEJSCA_DOSTAWY, ID_KONTRAHENTA, ULICA_LOKAL, MIEJSCOWOSC, KOD_POCZTOWY) VALUES
  (1, 2, 'ul. Dostawcza 1', 'Kraków', '30-100'), (2, 2, 'ul. Inna 2', 'Wieliczka', '32-020');
INSERT INTO zamowienie (ID_ZAMOWIENIA, ID_MAGAZYNU, ID_KONTRAHENTA, NUMER, DATA) VALUES
  (1, 1, 2, 'ZAM/1', (SELECT d FROM kv_seed_day)), (2, 1, 2, 'ZAM/2', (SELECT d FROM kv_seed_day));
INSERT INTO pozycja_zamowienia (ID_POZ_ZAMOWIENIA, ID_ZAMOWIENIA, ID_ARTYKULU, JEDNOSTKA, ZAMOWIONO, PRZELICZNIK,
                                CENA_BRUTTO) VALUES
  (1, 1, 1, 'szt.', 10, 1, 4.20), (2, 1, 3, 'pak', 12, 6, 24.00), (3, 2, 1, 'szt.', 5, 3, 4.20);
INSERT INTO DOSTAWA (ID_DOSTAWY, ID_ZAMOWIENIA, ID_DOK_MAGAZYNOWEGO, ID_MIEJSCA_DOSTAWY) VALUES
  (1, 1, NULL, 1), (2, 2, NULL, 2), (3, NULL, 1, 1);
INSERT INTO ZLECENIE_PRODUKCYJNE (ID_ZLECENIA, ID_MAGAZYNU, NUMER, ID_ARTYKULU, ILOSC) VALUES (1, 1, 'ZP/1', 1, 10);
INSERT INTO SKLADNIK_ZLECENIA (ID_SKLADNIKA, ID_ZLECENIA, ID_ARTYKULU, ILOSC) VALUES (1, 1, 1, 3), (2, 1, 2, 1.5);

INSERT INTO DOKUMENT_HANDLOWY (ID_DOKUMENTU_HANDLOWEGO, ID_TYPU, ID_FIRMY, ID_MAGAZYNU, ID_KASY, NUMER, NUMER_PARAGONU,
                               FISKALNY_OK, FORMA_PLATNOSCI, DATA_WYSTAWIENIA, TERMIN_PLAT, ID_KONTRAHENTA,
                               WARTOSC_BRUTTO, RODZAJ_DOKUMENTU, WARTOSC_ZALICZKI, ID_DOKUMENTU_ROZLICZENIA, SEMAFOR,
                               ZATWIERDZONY) VALUES
  (1, 1, 1, 1, 1, 'PA/1/2024', '', 0, 'gotówka', (SELECT d FROM kv_seed_day), (SELECT d FROM kv_seed_day), 1, 24.0,
   0, 0, 0, NULL, 1),
  (2, 2, 1, 1, 1, 'FV/1', '', 0, 'przelew', (SELECT d FROM kv_seed_day), (SELECT d FROM kv_seed_day) + 14, 2, 100.0,
   0, 0, 0, 2, 1),
  (3, 3, 1, 1, 1, 'FZ/1', '', 0, 'przelew', (SELECT d FROM kv_seed_day), (SELECT d FROM kv_seed_day) + 7, 2, 115.0,
   3, 100, 0, NULL, 1),
  (4, 4, 1, 1, 1, 'PR/1', '', 0, 'gotówka', (SELECT d FROM kv_seed_day), (SELECT d FROM kv_seed_day), 1, 4.2, 0, 0,
   0, NULL, 1),
  (5, 2, 1, 1, 1, 'FV/2', 'PAR/7', 1, 'przelew', (SELECT d FROM kv_seed_day), (SELECT d FROM kv_seed_day), 2, 0, 0,
   100, 5, NULL, 1);
INSERT INTO DOKUMENT_MAGAZYNOWY (ID_DOK_MAGAZYNOWEGO, ID_DOKUMENTU_HANDLOWEGO, ID_MAGAZYNU, ID_KONTRAHENTA, SYGNATURA,
                                 NUMER, DATA) VALUES
  (1, 1, 1, 1, 'WZ', 'WZ/1', (SELECT d FROM kv_seed_day)), (2, 2, 1, 2, 'WZ', 'WZ/2', (SELECT d FROM kv_seed_day)),
  (3, NULL, 1, 2, 'PZ', 'PZ/1', (SELECT d FROM kv_seed_day) - 7), (5, 5, 1, 2, 'WZ', 'WZ/5', (SELECT d FROM kv_seed_day));
INSERT INTO POZYCJA_DOKUMENTU_MAGAZYNOWEGO (ID_POZ_DOK_MAG, ID_DOK_MAGAZYNOWEGO, ID_DOK_HANDLOWEGO, ID_ARTYKULU, NAZWA,
                                            OPIS, KOD_VAT, JEDNOSTKA, ILOSC, PRZELICZNIK, CENA_NETTO, CENA_BRUTTO,
                                            RABAT, RABAT2, RODZAJ_POZYCJI, NR_SERII, DATA_WAZNOSCI, ID_POZ_DOSTAWY)
VALUES
  (1, 1, 1, 1, 'Chleb żytni', '', '5', 'szt.', 2, 1, 4.0, 4.20, 0, 0, 'R', NULL, NULL, 10),
  (2, 1, 1, 2, 'Masło ekstra', '', '23', 'szt.', 1, 1, 6.5, 7.99, -10, -5, 'R', '', 0, NULL),
  (3, 1, 1, 4, 'Butelka zwrotna', '', 'NP', 'szt.', 3, 1, 0.5, 0.50, 0, 0, 'R', NULL, NULL, NULL),
  (4, 1, 1, 3, 'Kawa', '', '23', 'kg', 0.5, 1, 13.0, 16.00, 0, 0, 'R', NULL, NULL, NULL),
  (6, 2, 2, 1, 'Chleb żytni', '', '5', 'szt. ', 10, 1, 4.0, 4.20, 0, 0, 'R', NULL, NULL, NULL),
  (7, 2, 2, 3, 'Kawa', '', '23', 'pak', 12, 6, 19.51, 24.00, 0, 0, 'R', NULL, NULL, NULL),
  (8, 2, 2, 5, 'Doładowanie', 'GSM Doładowanie 50', 'ZW', 'szt.', 1, 1, 20, 20.0, 0, 0, 'R', NULL, NULL, NULL),
  (9, 2, 2, 2, 'Masło ekstra', '', '23', 'szt.', 0, 1, 6.5, 7.99, 0, 0, 'R', NULL, NULL, NULL),
  (10, 3, NULL, 1, 'Chleb żytni', '', '5', 'szt.', 50, 1, 2.86, 3.00, 0, 0, 'P', 'S-001',
   (SELECT d FROM kv_seed_day) + 30, NULL),
  (11, 5, 5, 1, 'Chleb żytni', '', '5', 'szt.', 10, 1, 4.0, 4.20, 0, 0, 'R', NULL, NULL, NULL),
  (12, 5, 5, 3, 'Kawa', '', '23', 'kg', 5, 1, 13.0, 16.00, 0, 0, 'R', NULL, NULL, NULL);
INSERT INTO kod_egzemplarza (ID_KODU_EGZEMPLARZA, ID_POZYCJI_DOK_MAG, KOD_EGZEMPLARZA) VALUES (1, 6, 'EGZ-1'), (2, 6, 'EGZ-2');
INSERT INTO DOLADOWANIE_GSM (ID_POZ_DOK_MAG, OPERATOR, KOD, NUMER_SERYJNY, WAZNY_DO) VALUES (8, 'SiećKom', '1111-2222', '', NULL);
INSERT INTO INTER_DOKH_VAT (ID_DOKUMENTU_HANDLOWEGO, KOD_VAT, NETTO, VAT, BRUTTO) VALUES
  (3, '23', 81.30, 18.70, 100.00), (3, 'ZW', 10.00, 0, 10.00), (3, 'NP', 5.00, 0, 5.00);
INSERT INTO ZAPLATA_WIELO_WAL (ID_ZAPLATY, ID_ROZRACHUNKU, ID_DOKUMENTU_HANDLOWEGO, KWOTA_WAL, SYM_WAL, PRZELICZNIK_WAL,
                               KWOTA, ID_UZYTKOWNIKA, FORMA_PLAT) VALUES
  (1, 0, 1, 10.00, 'EUR', 4.25, 42.50, 1, 'gotówka'), (2, 0, 1, 1000, 'HUF', 0.011, 11.00, 1, 'gotówka'),
  (3, 5, 0, 5.00, 'EUR', 4.25, 21.25, 1, 'gotówka');
INSERT INTO AKTYWNOSC_UZYTKOWNIKA (ID_AKTYWNOSC, ID_UZYTKOWNIKA, KOD_OPERACJI, OPIS) VALUES
  (1, 1, 4, ''), (2, 1, 4, ''), (3, 1, 5, ''), (4, 2, 4, '');

-- ---- marks ----
INSERT INTO zaznaczone (id_sesji, uzycie, id, ilosc) VALUES
  (1, 305, 1, 1), (1, 305, 2, 5), (1, 305, 3, 1), (1, 305, 4, 2), (1, 305, 6, 1), (2, 305, 1, 1),
  (1, 102, 1, 0), (1, 102, 2, 0), (1, 102, 3, 0),
  (1, 4, 1, 0), (1, 4, 2, 0),
  (1, 202, 1, 0), (1, 202, 2, 0),
  (1, 1, 1, 0),
  (1, 120, 2, 0), (1, 120, 3, 0),
  (1, 601, 1, 0),
  (1, 301, 1, 0),
  (1, 333, 12, 0), (1, 333, 7, 0), (1, 333, 30, 0), (2, 333, 5, 0);

DROP TABLE kv_seed_day;
